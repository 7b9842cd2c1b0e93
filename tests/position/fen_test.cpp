#include <gtest/gtest.h>
#include <cstring>
#include "game/game.h"
#include "position/board_support.h"

namespace {

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void expectConsistentBoards() {
    EXPECT_EQ(game.occupied, game.colourBoard[WHITE] | game.colourBoard[BLACK]);
    EXPECT_EQ(game.colourBoard[WHITE] & game.colourBoard[BLACK], 0u);
    Bitboard all = 0;
    for (int k : {PAWN, KNIGHT, KING, BISHOP, ROOK, QUEEN}) {
        EXPECT_EQ(all & game.pieceBoard[k], 0u) << k;
        all |= game.pieceBoard[k];
    }
    EXPECT_EQ(all, game.occupied);
    EXPECT_EQ(game.pieceBoard[0] | game.pieceBoard[ENP], 0u);
}

} // namespace

TEST(Fen, StartPositionFields) {
    initEngineTables();
    EXPECT_EQ(zobrist[0], 0x5851F42D4C957F2EULL);
    game.bookActive = 1;
    ASSERT_TRUE(setupGame(START, 1));
    EXPECT_EQ(game.materialScore, 0);
    EXPECT_EQ(game.pieceWeight[WHITE], 29);
    EXPECT_EQ(game.pieceWeight[BLACK], 29);
    EXPECT_EQ(game.kingSquare[WHITE], 4);
    EXPECT_EQ(game.kingSquare[BLACK], 60);
    EXPECT_EQ(game.stateFlags, 960);
    EXPECT_EQ(game.gameCounter, 0);
    EXPECT_EQ(game.bookActive, 0);
    EXPECT_EQ(game.sideToMove, WHITE);
    EXPECT_EQ(game.occupied, 0xFFFF00000000FFFFULL);
    EXPECT_EQ(game.keyHistory[0], fullKey(game, WHITE));
    expectConsistentBoards();
    const uint64_t key = game.hashKey;
    // Empty ranks may be written without a digit.
    ASSERT_TRUE(setupGame("rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0));
    EXPECT_EQ(game.hashKey, key);
    EXPECT_EQ(game.occupied, 0xFFFF00000000FFFFULL);
}

TEST(Fen, Fields) {
    initEngineTables();
    struct Case {
        const char* fen;
        int side, flags, counter;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 b - - 7 40", BLACK, 0, 79 + 7 * 1024},
        {"4k3/8/8/8/8/8/8/4K3 w - - 12 30", WHITE, 0, 58 + 12 * 1024},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", WHITE, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 -3", BLACK, 0, 1},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", BLACK, 20, 1},
        {"4k3/8/8/8/8/8/8/4K3 w Qk - 0 1", WHITE, 384, 0},
        {"4k3/8/8/8/8/8/8/4K3 w KKQ - 0 1", WHITE, 320, 0},    // a repeated letter counts once
        {"4k3/8/8/8/8/8/8/4K3 w -KQkq - 0 1", WHITE, 448, 0},  // cut to four characters
        {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", WHITE, 0, 0},       // no square
        {"4k3/8/8/8/8/8/8/4K3", WHITE, 0, 0},                  // defaults
        {"4k3/8/8/8/8/8/8/4K3 x", WHITE, 0, 0},
        // Clamped: the move number to 128, so that a game and a search fit above the set-up.
        {"4k3/8/8/8/8/8/8/4K3 w - - 500 9999", WHITE, 0, 254 + 127 * 1024},
        {"4k3/8/8/8/8/8/8/4K3 b - - -5 99999999999999", BLACK, 0, 255},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 128", BLACK, 0, 255},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 512", WHITE, 0, 254},
        {"4k3/8/8/8/8/8/8/4K3 bKQ", BLACK, 320, 1},           // the side is one character
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setupGame(c.fen, 0)) << c.fen;
        EXPECT_EQ(game.sideToMove, c.side) << c.fen;
        EXPECT_EQ(game.stateFlags, c.flags) << c.fen;
        EXPECT_EQ(game.gameCounter, c.counter) << c.fen;
        EXPECT_EQ(game.setupPly, c.counter & 1023) << c.fen;
    }
}

TEST(Fen, SetupClearsEarlierKeysAndRecordsItsOwn) {
    initEngineTables();
    for (auto& k : game.keyHistory) k = 12345;
    ASSERT_TRUE(setupGame("4k3/8/8/8/8/8/8/4K3 b - - 7 40", 0));
    for (int i = 0; i < 79; ++i) ASSERT_EQ(game.keyHistory[i], 0u) << i;
    EXPECT_EQ(game.keyHistory[79], fullKey(game, BLACK));
    EXPECT_EQ(game.keyHistory[80], 12345u);
}

TEST(Fen, MaterialCounters) {
    initEngineTables();
    ASSERT_TRUE(setupGame("4k3/pppp4/8/8/8/8/PPP5/4K3 w - - 0 1", 0));
    EXPECT_EQ(game.pieceWeight[WHITE], 0);
    EXPECT_EQ(game.pieceWeight[BLACK], 0);
    EXPECT_EQ(game.materialScore, -100);
    ASSERT_TRUE(setupGame("4k3/8/8/8/8/8/8/Q3K2n w - - 0 1", 0));
    EXPECT_EQ(game.materialScore, 980 - 290);
    EXPECT_EQ(game.pieceWeight[WHITE], 9);
    EXPECT_EQ(game.pieceWeight[BLACK], 2);
}

// Every way a FEN may write a board: each piece letter, digits one at a time or summed, empty
// ranks without a digit, pawns on the back ranks, fields left off.
TEST(Fen, WellFormedBoardsAreAccepted) {
    initEngineTables();
    struct Case {
        const char* fen;
        Bitboard occupied;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0xFFFF00000000FFFFULL},
        {"rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0xFFFF00000000FFFFULL},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 0xFFFF00000000FFFFULL},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", squares({"e8", "e1"})},
        {"1111k111/8/8/8/8/8/44/211K111 b - - 3 9", squares({"e8", "e1"})},
        {"4k3////8/8/4K3/ w - -", squares({"e8", "e2"})},
        {"P3k3/8/8/8/8/8/8/p3K3 w - - 0 1", squares({"a8", "e8", "a1", "e1"})},
        {"7k/8/6Q1/8/8/8/8/K7 w - - 0 1", squares({"h8", "g6", "a1"})},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setupGame(c.fen, 0)) << c.fen;
        EXPECT_EQ(game.occupied, c.occupied) << c.fen;
        expectConsistentBoards();
    }
}

TEST(Fen, UnplayablePositionsAreRefusedAndChangeNothing) {
    initEngineTables();
    const char* refused[] = {
        "",
        "8/8/8/8/8/8/8/4K3 w - - 0 1",          // no black king
        "4k3/8/8/8/8/8/8/8 b - - 0 1",          // no white king
        "4k2k/8/8/8/8/8/8/4K3 w - - 0 1",       // two black kings
        "4k3/8/8/8/8/8/8/3KK3 b - - 0 1",       // two white kings
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",      // Black, not to move, is in check
        "4k3/8/8/8/8/8/3p4/4K3 b - - 0 1",      // White, not to move, is in check by a pawn
        "8/8/8/8/8/3k4/3K4/8 w - - 0 1",        // kings side by side
        // Material past a game's bounds.
        "6pk/6pp/8/QQQQQ3/QQQQQ3/QQQQQ3/8/KQQ5 b - - 0 1",        // seventeen queens
        "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",                  // nine pawns
        "QQQQQQQQ/QQ6/8/8/8/8/8/k6K b - - 0 1",                   // ten queens
        "rrrrrrrr/rrrrrrrr/k7/8/8/8/8/7K w - - 0 1",              // seventeen men
        // Board fields that describe no board.
        "r3k2r/+qppqN2Q1p/BPBPPPPP/V3Kard w - - 0 1",             // four ranks, no piece letters
        "4k3/8/8/8/8/8/4K3 w - - 0 1",                            // seven ranks
        "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1",                        // nine ranks
        "4k3/8/8/8/8/8/8/4K3/PPPPPPPP/r w - - 0 1",               // pieces below the first rank
        "4k3/8/8/8/8/8/8/4K2 w - - 0 1",                          // a rank of seven squares
        "4k3/8/8/8/7/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K4 w - - 0 1",                          // a rank of nine squares
        "4k3pppp/8/8/8/8/8/8/4K3 w - - 0 1",                      // past the h-file
        "4k3/8/8/8/8/8/8/x3K3 w - - 0 1",                         // a letter that is no piece
        "4k3/8/8/8/8/8/8/3.K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/0K7 w - - 0 1",                          // "0" and "9"
        "4k3/8/8/8/8/8/8/9K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
        "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppp w - - 0 1", // over-long
    };
    ASSERT_TRUE(setupGame("r3k2r/8/8/8/4P3/8/8/R3K2R b KQkq e3 5 20", 0));
    for (auto& k : game.keyHistory) k = 777;
    game.keyHistory[39] = fullKey(game, BLACK);
    const Board before = game;
    const int flags = game.stateFlags, counter = game.gameCounter, side = game.sideToMove, ply = game.setupPly;
    for (const char* fen : refused) {
        EXPECT_FALSE(setupGame(fen, 1)) << fen;
        EXPECT_TRUE(samePosition(game, before)) << fen;
        EXPECT_EQ(game.stateFlags, flags);
        EXPECT_EQ(game.gameCounter, counter);
        EXPECT_EQ(game.sideToMove, side);
        EXPECT_EQ(game.setupPly, ply);
        EXPECT_EQ(game.keyHistory[0], 777u);
        EXPECT_EQ(game.keyHistory[39], fullKey(game, BLACK));
    }
    // The side to move may be in check.
    EXPECT_TRUE(setupGame("4k3/8/8/8/8/8/8/4K2r w - - 0 1", 0));
}

// Every material a game can reach is accepted, up to the last promotion, and so are extra
// pieces beside the pawns, as set-ups written by hand have them.
TEST(Fen, ReachableMaterialIsAccepted) {
    initEngineTables();
    for (const char* fen : {
             "4qqqk/5qqq/5qqq/8/8/QQQ5/QQQ5/KQQQ4 w - - 0 1",          // nine queens a side
             "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",   // sixteen men, eight promoted
             "4k3/8/8/8/8/8/1PPPPPPP/QQ2K3 w - - 0 1",                 // one promotion for one pawn
             "nnnnk3/pppppp2/8/8/8/8/8/4K3 b - - 0 1",                 // two promotions for two pawns
             "4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
             "4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1",                 // a second queen and eight pawns
             "4k3/8/8/8/8/K7/2PPPPPP/NNNBBBQQ w - - 0 1",              // three promotions for two pawns
             "1r1r2kr/pppppppp/8/8/8/8/PPPPPPPP/1KR4R w - - 0 1",     // a third rook and eight pawns
         })
        EXPECT_TRUE(setupGame(fen, 0)) << fen;
}
