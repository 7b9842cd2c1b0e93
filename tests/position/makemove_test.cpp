/*
 * Checks that made, unmade and taken-back moves leave the same state that a fresh FEN setup of the
 * position gives. Most tests work on the one global game: findMove turns move text into a legal
 * move, play makes it and passes the turn, and save and restore keep a snapshot while setupGame
 * overwrites the game. The lookup tables and hash numbers must exist before a position is set up,
 * so each test calls initEngineTables before its first setup. The last test runs two separate
 * Position objects through the same move functions.
 */
#include <gtest/gtest.h>
#include <string>
#include "game/game.h"
#include "movegen/attacks.h"
#include "position/board_support.h"
#include "position/makemove.h"
#include "search/search.h"

namespace {

// The flags, counter and side are kept beside the board because samePosition does not cover the
// counter: the null-move test expects it to hold although the counter has moved on.
struct Saved {
    Board p;
    int flags, counter, side;
};
Saved save() { return {game, game.stateFlags, game.gameCounter, game.sideToMove}; }
// Assigning through a Board reference replaces just that part of game, so the other three fields
// have to be written back one by one.
void restore(const Saved& s) { static_cast<Board&>(game) = s.p, game.stateFlags = s.flags, game.gameCounter = s.counter, game.sideToMove = s.side; }

// Gives 0 when no legal move has this text. The null-move test passes that same value to makeMove,
// so a result must be checked before it is played.
Move findMove(const char* text) {
    MoveList list;
    generateLegal(game, game.sideToMove, list);
    for (int i = 0; i < list.count; ++i)
        if (moveText(list.move[i]) == text) return list.move[i];
    return 0;
}

// Plays text for the side to move as the game does.
void play(const char* text) {
    Move m = findMove(text);
    // A failed assertion leaves play alone, not the test that called it; the caller's later checks
    // then run on the unmoved position.
    ASSERT_NE(m, 0) << text;
    makeMove(game, m, game.sideToMove);
    // makeMove leaves the turn to its caller. Without this flip the next findMove would list moves
    // for the side that has just moved.
    game.sideToMove ^= 1;
}

// Every move below the current position, depth plies deep: the reached board equals a fresh
// setup of it, and unmaking restores every field.
void checkTree(int depth) {
    MoveList list;
    generateLegal(game, game.sideToMove, list);
    for (int i = 0; i < list.count; ++i) {
        const Move m = list.move[i];
        const Saved before = save();
        makeMove(game, m, game.sideToMove);
        game.sideToMove ^= 1;
        // Taken after the flip, so it holds the side to move that the replies need.
        const Saved after = save();
        const std::string fen = currentFen();
        // Replaces the played game by one computed from the FEN alone, so an error in the
        // step-by-step updates of makeMove shows as a difference.
        ASSERT_TRUE(setupGame(fen.c_str(), 0)) << fen << " after " << moveText(m);
        ASSERT_TRUE(samePosition(game, after.p)) << fen << " after " << moveText(m);
        ASSERT_EQ(game.gameCounter, after.counter) << fen;
        // Deeper moves and the unmake must continue from what makeMove produced, not from the
        // fresh setup.
        restore(after);
        if (depth > 1) checkTree(depth - 1);
        // unmakeMove takes the side that made the move, so the turn goes back first.
        game.sideToMove ^= 1;
        unmakeMove(game, m, game.sideToMove);
        ASSERT_TRUE(samePosition(game, before.p)) << moveText(m);
        // Lost castling rights and an old en passant square cannot be worked out from the board,
        // so they are checked apart from it.
        ASSERT_EQ(game.stateFlags, before.flags) << moveText(m);
        ASSERT_EQ(game.gameCounter, before.counter) << moveText(m);
    }
}

} // namespace

TEST(MakeMove, MakeUnmakeMatchesFreshSetupAndRestoresEverything) {
    initEngineTables();
    // The last two mirror each other for White and Black: an en passant capture is open, and pawns
    // one step from promotion can also take a rook in its corner, which ends a castling right in
    // the same move.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/1P4P1/8/2pP4/8/8/1p4p1/R3K2R w KQkq c6 3 30",
        "r3k2r/1P4P1/8/8/2Pp4/8/1p4p1/R3K2R b KQkq c3 0 30",
    };
    for (const char* fen : fens) {
        ASSERT_TRUE(setupGame(fen, 0)) << fen;
        checkTree(2);
    }
}

TEST(MakeMove, StateAndMaterialChanges) {
    initEngineTables();
    // A promotion is worth the new piece less the pawn: 980 - 100 = 880 for a queen, and b7a8q
    // adds 500 for the captured rook. Material counts Black's gains as negative. The weights leave
    // pawns out, so a new queen adds the full 9.
    struct Case {
        const char* fen;
        const char* move;
        // The flags hold the en passant square in the low bits and the castling rights above it:
        // 64 and 256 for White's short and long side, 128 and 512 for Black's. After e2e4 all four
        // rights give 960, and e3 adds 2 * 8 + 4 = 20.
        int flags, material, weightW, weightB; // after the move; material and weights as changes
        const char* emptied;                    // a square the move must leave empty
        // The en passant case starts from a count of 9, so its 0 proves a reset.
        int fifty;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 640, 0, 0, 0, "h1", 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 320, 0, 0, 0, "a8", 1},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "a1b1", 64, 0, 0, 0, "a1", 1},
        {"4k3/8/8/8/8/8/8/R3K2R w kq - 0 1", "a1b1", 640, 0, 0, 0, "a1", 1},
        {"4k2r/8/6N1/8/8/8/8/4K3 w k - 0 1", "g6h8", 0, 500, 0, -5, "g6", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 9 1", "e5d6", 0, 100, 0, 0, "d5", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 960 | 20, 0, 0, 0, "e2", 0},
        {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 0, 880, 9, 0, "e7", 0},
        {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", 0, 190, 2, 0, "e7", 0},
        {"r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", "b7a8q", 0, 500 + 880, 9, -5, "b7", 0},
        {"4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1", "b2a1r", 0, -(500 + 400), -5, 5, "b2", 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setupGame(c.fen, 0)) << c.fen;
        const Saved before = save();
        // The low ten bits of the counter are the ply; the fifty-move count sits above them.
        const int ply = game.gameCounter & 1023;
        play(c.move);
        EXPECT_EQ(game.stateFlags, c.flags) << c.fen << " " << c.move;
        EXPECT_EQ(game.materialScore - before.p.materialScore, c.material) << c.move;
        EXPECT_EQ(game.pieceWeight[WHITE] - before.p.pieceWeight[WHITE], c.weightW) << c.move;
        EXPECT_EQ(game.pieceWeight[BLACK] - before.p.pieceWeight[BLACK], c.weightB) << c.move;
        // For en passant this is d5, where the captured pawn stood, not the target square d6.
        EXPECT_FALSE(game.occupied & squares({c.emptied})) << c.move;
        EXPECT_EQ(game.gameCounter & 1023, ply + 1);
        EXPECT_EQ(game.gameCounter >> 10, c.fifty) << c.move; // captures and pawn moves restart it
    }
    // Castling moves the rook and the king square.
    ASSERT_TRUE(setupGame("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0));
    play("e1g1");
    EXPECT_EQ(game.kingSquare[WHITE], sq("g1"));
    EXPECT_EQ(game.pieceBoard[ROOK] & game.colourBoard[WHITE], squares({"a1", "f1"}));
    // A promotion leaves no pawn on the last rank.
    ASSERT_TRUE(setupGame("7k/4P3/8/8/8/8/8/4K3 w - - 0 1", 0));
    play("e7e8q");
    EXPECT_EQ(game.pieceBoard[QUEEN], squares({"e8"}));
    EXPECT_EQ(game.pieceBoard[PAWN], 0u);
}

TEST(MakeMove, NullMoveTouchesOnlyTheCounters) {
    initEngineTables();
    ASSERT_TRUE(setupGame("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 3 5", 0));
    const Saved before = save();
    makeMove(game, 0, WHITE);
    EXPECT_TRUE(samePosition(game, before.p));
    // The four castling rights stay, and no en passant square is left.
    EXPECT_EQ(game.stateFlags, 960);
    // 1025 is 1024 + 1: one more on the fifty-move count and one more ply.
    EXPECT_EQ(game.gameCounter, before.counter + 1025);
    unmakeMove(game, 0, WHITE);
    EXPECT_EQ(game.stateFlags, before.flags);
    EXPECT_EQ(game.gameCounter, before.counter);
}

// Both orders of White's knight moves reach one position with Black to move, the same rights and
// no en passant square, so the key must not depend on the path.
TEST(MakeMove, TranspositionsShareTheKey) {
    initEngineTables();
    ASSERT_TRUE(setupGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0));
    for (const char* m : {"g1f3", "g8f6", "b1c3"}) play(m);
    const uint64_t key = fullKey(game, game.sideToMove);
    ASSERT_TRUE(setupGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0));
    for (const char* m : {"b1c3", "g8f6", "g1f3"}) play(m);
    EXPECT_EQ(fullKey(game, game.sideToMove), key);
}

TEST(MakeMove, TakeBackRestoresAndStopsAtTheSetupPly) {
    initEngineTables();
    ASSERT_TRUE(setupGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0));
    const Saved start = save();
    // Marker values: after the take-back they must stand one place further on, behind the move
    // taken back.
    mainThread.pv[0][0] = 11, mainThread.pv[0][1] = 22;
    // Looked up before it is played, while e2e4 is still legal.
    const Move e4 = findMove("e2e4");
    play("e2e4");
    takeBackMove();
    EXPECT_TRUE(samePosition(game, start.p));
    EXPECT_EQ(game.stateFlags, start.flags);
    EXPECT_EQ(game.gameCounter, 0);
    EXPECT_EQ(game.sideToMove, WHITE);
    EXPECT_EQ(mainThread.pv[0][0], e4);
    EXPECT_EQ(mainThread.pv[0][1], 11);
    EXPECT_EQ(mainThread.pv[0][2], 22);
    takeBackMove(); // nothing before the start
    EXPECT_EQ(game.gameCounter, 0);
    EXPECT_EQ(game.sideToMove, WHITE);

    // Move 20 with Black to move is ply 2 * 19 + 1 = 39, which is also the set-up ply. Two moves
    // reach 41, two take-backs return to 39, and the third must stop there although the ply is
    // above 0.
    ASSERT_TRUE(setupGame("4k3/8/8/8/8/8/8/4K3 b - - 0 20", 0));
    const Saved set = save();
    play("e8d8");
    play("e1d1");
    takeBackMove();
    takeBackMove();
    takeBackMove(); // below the set-up ply: refused
    EXPECT_TRUE(samePosition(game, set.p));
    EXPECT_EQ(game.gameCounter, set.counter);
    EXPECT_EQ(game.sideToMove, BLACK);
}

TEST(TwoPositions, MovesReachWhatTheFenSetsUp) {
    // Two positions held at once: one played from the start, one set up from its FEN.
    struct Case {
        // In the last line both rooks return to their corners, yet the rights on that side stay
        // lost, so the FEN has only Qq.
        const char* moves;
        const char* fen;
    } cases[] = {
        {"e2e4 c7c5 g1f3", "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {"e2e4 d7d5 e4d5 d8d5 b1c3 d5a5", "rnb1kbnr/ppp1pppp/8/q7/8/2N5/PPPP1PPP/R1BQKBNR w KQkq - 2 4"},
        {"e2e4 a7a6 e4e5 d7d5", "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
        {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"},
        {"g1f3 g8f6 h1g1 h8g8 g1h1 g8h8", "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w Qq - 6 4"},
    };
    initEngineTables();
    static Position played, setUp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        ASSERT_TRUE(setupPosition(played, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
        ASSERT_TRUE(setupPosition(setUp, c.fen));
        std::string moves = c.moves;
        // For the last word find gives npos, which min cuts to the string's length; at then lies
        // past the end and the loop stops.
        for (size_t at = 0; at < moves.size();) {
            const size_t end = std::min(moves.find(' ', at), moves.size());
            const std::string text = moves.substr(at, end - at);
            at = end + 1;
            MoveList list;
            generateLegal(played, played.sideToMove, list);
            Move m = 0;
            for (int i = 0; i < list.count; ++i)
                if (moveText(list.move[i]) == text) m = list.move[i];
            ASSERT_NE(m, 0) << text;
            makeMove(played, m, played.sideToMove);
            played.sideToMove ^= 1;
            // Recorded after the flip, since the key depends on the side to move. The entry is
            // compared below with the one setupPosition writes at the same ply.
            played.keyHistory[gamePly(played)] = fullKey(played, played.sideToMove);
        }
        EXPECT_TRUE(samePosition(played, setUp));
        EXPECT_EQ(played.hashKey, setUp.hashKey);
        EXPECT_EQ(played.sideToMove, setUp.sideToMove);
        EXPECT_EQ(played.stateFlags, setUp.stateFlags);
        // Covers ply and fifty-move count together: after e2e4 c7c5 g1f3 both are 3 + 1 * 1024 =
        // 1027.
        EXPECT_EQ(played.gameCounter, setUp.gameCounter);
        EXPECT_EQ(fullKey(played, played.sideToMove), fullKey(setUp, setUp.sideToMove));
        EXPECT_EQ(played.keyHistory[gamePly(played)], setUp.keyHistory[gamePly(setUp)]);
        // The set-up one starts its game there; the played one has the whole game below it.
        EXPECT_EQ(setUp.setupPly, gamePly(setUp));
        EXPECT_EQ(played.setupPly, 0);
    }
}
