#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "game/game.h"
#include "system/lines.h"
#include "movegen/perft.h"
#include "position/fen.h"
#include "position/board_support.h"

namespace {

struct PerftCase {
    const char* fen;
    std::vector<uint64_t> counts; // depths 1, 2, ...
};

const PerftCase CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {48, 2039, 97862, 4085603}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594}},
    // Mirrored, Black to move: the same counts must come out for the other colour.
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", {6, 264, 9467, 422333}},
};

} // namespace

TEST(Perft, StandardPositionCounts) {
    initEngineTables();
    for (const auto& c : CASES) {
        ASSERT_TRUE(setupGame(c.fen, 0)) << c.fen;
        for (size_t d = 0; d < c.counts.size(); ++d)
            EXPECT_EQ(perft(game, game.sideToMove, int(d + 1), 0), c.counts[d]) << c.fen << " depth " << d + 1;
    }
}

// Counted by an independent program with its Chess960 rules on. The small set-ups each show
// one way castling goes wrong; the others are start positions and a game under way.
TEST(Perft, Chess960PositionCounts) {
    initEngineTables();
    const PerftCase cases[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", {21, 528, 12189, 326672}},
        {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", {22, 593, 13440, 382958}},
        {"rk2r3/pppppppp/8/8/8/8/PPPPPPPP/1RK2R2 b BFae - 0 1", {24, 576, 13446, 314959}},
        {"rk5r/8/8/8/8/8/8/RK5R b AHah - 0 1", {24, 479, 11099, 242723}},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", {12, 53, 948, 5571}},          // the king stays on g1
        {"4k3/8/8/8/8/8/8/4K1R1 w G - 0 1", {15, 66, 1187, 6539}},       // the king goes where the rook was
        {"1r2k3/8/8/8/8/8/8/5KR1 w G - 0 1", {13, 178, 2939, 46489}},    // they change places
        {"6rk/8/8/8/8/8/8/2RK4 w C - 0 1", {14, 199, 3014, 43643}},      // the same on the queen side
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", {12, 53, 945, 5549}},          // the rook passes the king
        {"3rk3/8/8/8/8/8/8/R3K3 w A - 0 1", {13, 171, 2644, 40928}},     // through an attacked square
        {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", {5, 57, 821, 12489}},         // the rook uncovers the king's target
        {"4k3/8/8/8/8/8/8/4K1Rq w G - 0 1", {7, 124, 1546, 33911}},      // the same, king side
        {"1k4r1/8/8/8/8/8/8/1K4RB b Gg - 0 1", {15, 294, 4404, 94787}},  // a castling rook taken
        // Castling rooks with another rook beyond them (c1, d8) and a third rook (b8).
        {"1r1r2kr/pppppppp/8/8/8/8/PPPPPPPP/1KR4R w Chd - 0 1", {26, 624, 15438, 364844}},
        {"1r1r2kr/pppppppp/8/8/8/8/PPPPPPPP/1KR4R b Ckd - 0 1", {24, 624, 14748, 364814}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setupPosition(game, c.fen, true)) << c.fen;
        for (size_t d = 0; d < c.counts.size(); ++d)
            EXPECT_EQ(perft(game, game.sideToMove, int(d + 1), 0), c.counts[d]) << c.fen << " depth " << d + 1;
    }
}

TEST(Perft, DivideAndReportLines) {
    initEngineTables();
    ASSERT_TRUE(setupGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0));
    testing::internal::CaptureStdout();
    EXPECT_EQ(perft(game, WHITE, 2, 1), 400u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 18), "a2a3 20\na2a4 20\nb2");
    EXPECT_EQ(out.substr(out.size() - 16), "g1f3 20\ng1h3 20\n");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 20);

    testing::internal::CaptureStdout();
    EXPECT_EQ(perft(game, WHITE, 1, 1), 20u);
    EXPECT_EQ(perft(game, WHITE, 0, 1), 0u);
    EXPECT_EQ(perft(game, WHITE, -3, 1), 0u);
    perftReport(game, WHITE, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Depth: 3 Nodes: 8902 \n");

    ASSERT_TRUE(setupGame("7k/4P3/8/8/8/8/8/K7 w - - 0 1", 0));
    testing::internal::CaptureStdout();
    perft(game, WHITE, 2, 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("e7e8q 2\ne7e8n 2\ne7e8r 2\ne7e8b 3\n"), std::string::npos) << out;
}

TEST(Perft, MateAndStalemateCountNothing) {
    initEngineTables();
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/8/6QK/8/8/8/8/8 b - - 0 1"}) {
        ASSERT_TRUE(setupGame(fen, 0)) << fen;
        for (int d = 1; d <= 3; ++d) EXPECT_EQ(perft(game, BLACK, d, 0), 0u) << fen << " " << d;
    }
}

// Perft leaves the game state as it found it.
TEST(Perft, RestoresTheGameState) {
    initEngineTables();
    ASSERT_TRUE(setupGame("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 3 9", 0));
    const Board before = game;
    const int flags = game.stateFlags, counter = game.gameCounter;
    perft(game, WHITE, 3, 0);
    EXPECT_TRUE(samePosition(game, before));
    EXPECT_EQ(game.stateFlags, flags);
    EXPECT_EQ(game.gameCounter, counter);
    EXPECT_EQ(game.sideToMove, WHITE);
}

// A waiting line marks the report with '+' and cuts the count short at once; the line stays
// for the next read.
TEST(Perft, PendingInputMarksTheReportAndStopsDeepening) {
    initEngineTables();
    ASSERT_GE(stdinWriter, 0);
    ASSERT_TRUE(setupGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0));
    ASSERT_EQ(write(stdinWriter, "stop\n", 5), 5);
    testing::internal::CaptureStdout();
    perftReport(game, WHITE, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Depth: 4 Nodes: 20+\n");
    char line[64];
    ASSERT_TRUE(readInputLine(line, sizeof line));
    EXPECT_STREQ(line, "stop\n");
    testing::internal::CaptureStdout();
    perftReport(game, WHITE, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Depth: 3 Nodes: 8902 \n");
}
