/*
 * Compares generated moves, as text and in exact order, with fixed lists for positions loaded from
 * FEN into the shared game. The order test goes through a helper that runs either the full legal
 * generator or just its capture or quiet half. The castling and field tests always take the full
 * list and pick out the moves they are about. The last test fills a list to its limit and checks
 * that the separate leaf counter stops at the same number. Each test builds the engine tables
 * before it sets up a position.
 */
#include <gtest/gtest.h>
#include <string>
#include "game/game.h"
#include "movegen/attacks.h"
#include "movegen/movecount.h"
#include "position/board_support.h"

namespace {

// No case that asks for CAPTURES or QUIETS has its king in check. The check evasions are all
// tested through ALL.
enum Which { ALL, CAPTURES, QUIETS };

// Works on whatever position the shared game holds, so setupGame must have succeeded first.
std::string generated(int side, Which which) {
    MoveList list;
    list.count = 0;
    if (which == ALL) {
        generateLegal(game, side, list);
        return listText(list);
    }
    const Square k = game.kingSquare[side];
    // The last argument is the side that pins, hence the flipped colour. Both halves take this set
    // to keep pinned pieces on their line.
    const Bitboard pinned = pinnedPieces(game, k, side ^ 1);
    if (which == CAPTURES) generateCaptures(game, side, k, pinned, list);
    else generateQuiets(game, side, k, pinned, list);
    return listText(list);
}

} // namespace

// The exact order matters: divide prints it and move ordering breaks ties by it.
TEST(Generate, OrderAndLegality) {
    initEngineTables();
    // The expected text is the whole list, so a missing, extra or misplaced move fails. In the
    // case that bares the rank, b5c6 would lift both b5 and c5 off the fifth rank and open the
    // line from h5 to the king on a5. With the rook on h6 the same capture stands.
    struct Case {
        const char* what;
        const char* fen;
        // The halves do not split strictly by whether something is taken: b7b8q and e6e7 belong to
        // CAPTURES, while b7a8n, which takes a rook, belongs to QUIETS.
        Which which;
        const char* moves;
    } cases[] = {
        {"start, no captures", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", CAPTURES, ""},
        {"start, White", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", QUIETS,
         "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 b1a3 b1c3 g1f3 g1h3"},
        {"start, Black: double advance first", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", ALL,
         "a7a5 a7a6 b7b5 b7b6 c7c5 c7c6 d7d5 d7d6 e7e5 e7e6 f7f5 f7f6 g7g5 g7g6 h7h5 h7h6 b8a6 b8c6 g8f6 g8h6"},
        {"queen promotions are captures", "r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", CAPTURES, "b7a8q b7c8q b7b8q"},
        {"under-promotions are quiet", "r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", QUIETS,
         "b7a8n b7a8r b7a8b b7c8n b7c8r b7c8b b7b8n b7b8r b7b8b e1d1 e1f1 e1d2 e1e2 e1f2"},
        {"a pawn on the sixth: capture then advance", "4k3/5p2/4P3/8/8/8/8/4K3 w - - 0 1", CAPTURES, "e6f7 e6e7"},
        {"a pawn on the sixth has no quiet move", "4k3/5p2/4P3/8/8/8/8/4K3 w - - 0 1", QUIETS,
         "e1d1 e1f1 e1d2 e1e2 e1f2"},
        {"en passant that bares the king's rank", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", CAPTURES, ""},
        {"en passant with the rook off the rank", "8/8/7r/KPp5/8/8/8/4k3 w - c6 0 1", CAPTURES, "b5c6"},
        {"en passant square with no pawn behind it", "4k3/8/8/1P6/8/8/8/4K3 w - c6 0 1", CAPTURES, ""},
        {"en passant square for the wrong side", "4k3/8/8/8/8/8/1P1P4/4K3 w - c3 0 1", CAPTURES, ""},
        {"pawn pinned on a diagonal takes the pinner", "4k3/8/8/8/8/2b5/3P4/4K3 w - - 0 1", ALL,
         "d2c3 e1d1 e1f1 e1e2 e1f2"},
        {"pawn pinned on a diagonal takes en passant along it", "4k3/6b1/8/4Pp2/8/8/8/K7 w - f6 0 1", ALL,
         "e5f6 a1b1 a1a2 a1b2"},
        {"pawn pinned on a file advances, never captures", "4r1k1/8/8/8/8/3p1p2/4P3/4K3 w - - 0 1", ALL,
         "e2e3 e2e4 e1d1 e1f1 e1d2 e1f2"},
        {"rook pinned on a file slides and takes the queen", "4q2k/8/8/8/4R3/8/8/4K3 w - - 0 1", ALL,
         "e4e8 e4e2 e4e3 e4e5 e4e6 e4e7 e1d1 e1f1 e1d2 e1e2 e1f2"},
        {"pinned knight", "4q2k/8/8/8/4N3/8/8/4K3 w - - 0 1", ALL, "e1d1 e1f1 e1d2 e1e2 e1f2"},
        {"bishop pinned on a rank", "7k/8/8/8/8/8/8/q2BK3 w - - 0 1", ALL, "e1f1 e1d2 e1e2 e1f2"},
        {"queen pinned on a diagonal", "7k/8/8/8/b7/8/2Q5/3K4 w - - 0 1", ALL, "c2a4 c2b3 d1c1 d1e1 d1d2 d1e2"},
        {"double check: king moves only, captures first", "4k3/8/8/8/8/5n2/4r3/2N1K3 w - - 0 1", ALL,
         "e1e2 e1d1 e1f1"},
        {"adjacent queen: no interposition", "4k3/8/8/8/8/8/3q4/3RK3 w - - 0 1", ALL, "e1d2 e1f1 d1d2"},
        {"rank check: king, captures, then blocks square by square", "7k/8/8/8/r6K/1P6/2P1N3/4B3 w - - 0 1", ALL,
         "h4g3 h4h3 h4g5 h4h5 b3a4 e1b4 b3b4 c2c4 e2d4 e2f4"},
        {"the king does not step back along the checking line", "4r2k/8/8/8/8/8/4K3/8 w - - 0 1", ALL,
         "e2d1 e2f1 e2d2 e2f2 e2d3 e2f3"},
        {"checking pawn taken en passant", "4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", ALL,
         "e4d5 e4d3 e4e3 e4f3 e4d4 e4f4 e4f5 e5d6"},
        {"promotions when capturing the checker", "1r6/P7/8/8/8/8/8/1K5k w - - 0 1", ALL,
         "b1a1 b1c1 b1a2 b1c2 a7b8q a7b8n a7b8r a7b8b"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setupGame(c.fen, 0)) << c.what;
        // The side comes from the FEN, so one loop serves both colours.
        EXPECT_EQ(generated(game.sideToMove, c.which), c.moves) << c.what;
    }
}

TEST(Generate, Castling) {
    initEngineTables();
    // The king may not cross or land on an attacked square, but b1 is passed by the rook alone. An
    // attack on b1 therefore leaves e1c1 allowed, while a piece standing there blocks it.
    struct Case {
        const char* what;
        const char* fen;
        const char* castlings;
    } cases[] = {
        {"both, queen side first", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1 e1g1"},
        {"only b1 attacked", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1 e1g1"},
        {"through an attacked c1", "2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1"},
        {"through an attacked f1", "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1"},
        {"a piece on b1", "4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1g1"},
        {"right without its rook", "4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "e1g1"},
        {"no right", "4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1c1"},
        {"rights but the king is not on e1", "4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1", ""},
        {"Black", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8 e8g8"},
        {"Black's rights do not serve White", "4k3/8/8/8/8/8/8/R3K2R w kq - 0 1", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setupGame(c.fen, 0)) << c.what;
        MoveList list;
        generateLegal(game, game.sideToMove, list);
        std::string got;
        for (int i = 0; i < list.count; ++i) {
            const Move m = list.move[i];
            // Keeps king moves of two files. From e1 (4) to c1 (2) the xor is 6 and to g1 (6) it
            // is 2, and both leave 2 in the low two bits. An ordinary step changes the file by one
            // or not at all, which leaves 1, 3 or 0.
            if (movePiece(m) != KING || ((moveFrom(m) ^ moveTo(m)) & 3) != 2) continue;
            if (!got.empty()) got += ' ';
            got += moveText(m);
        }
        EXPECT_EQ(got, c.castlings) << c.what;
    }
}

// Fields of generated moves that make/unmake and ordering read.
TEST(Generate, MoveFields) {
    initEngineTables();
    // One position offers an en passant capture, a castling and a plain pawn advance.
    ASSERT_TRUE(setupGame("4k3/8/8/3pP3/8/8/8/4K2R w K d6 0 1", 0));
    MoveList list;
    generateLegal(game, WHITE, list);
    // The field checks sit inside conditions and would pass unnoticed if the move were never
    // generated, so these flags prove that both special moves turned up.
    bool sawEp = false, sawCastle = false;
    for (int i = 0; i < list.count; ++i) {
        const Move m = list.move[i];
        EXPECT_EQ(moveSide(m), WHITE);
        const std::string t = moveText(m);
        if (t == "e5d6") {
            sawEp = true;
            // The captured field holds a code of its own here, because the taken pawn stands on d5
            // and not on the target square d6.
            EXPECT_EQ(moveCaptured(m), ENP);
        }
        if (t == "e1g1") {
            sawCastle = true;
            EXPECT_EQ(moveCaptured(m), 0);
            EXPECT_EQ(movePiece(m), KING);
        }
        if (t == "e5e6") {
            EXPECT_EQ(moveCaptured(m), 0);
        }
    }
    EXPECT_TRUE(sawEp);
    EXPECT_TRUE(sawCastle);
}

// A position with more moves (263) than a list holds, past what the FEN rules accept: the
// list fills up and stops there, and the leaf count stops with it.
TEST(Generate, OverfullListStaysInside) {
    initEngineTables();
    // Starts from a position the FEN reader accepts and adds the queens directly afterwards.
    ASSERT_TRUE(setupGame("7k/8/8/8/8/8/PP6/KP6 b - - 0 1", 0));
    // The queens of qqqqqqqk/q6q/q6q/q6q/q6q/qq5q/PPq4q/KPqqqqqq.
    addPieces(BLACK, QUEEN, 0x7F818181818384FCULL);
    MoveList list;
    generateLegal(game, BLACK, list);
    // The list stops one entry short of MAX_MOVES.
    EXPECT_EQ(list.count, MAX_MOVES - 1);
    // The black king could step to g7, but quiet king moves come after those of the other pieces,
    // so the list is full before they are reached.
    for (int i = 0; i < list.count; ++i) EXPECT_EQ(movePiece(list.move[i]), QUEEN) << i;
    EXPECT_EQ(countLegalMoves(game, BLACK), MAX_MOVES - 1);
}
