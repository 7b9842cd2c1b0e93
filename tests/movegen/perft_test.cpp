#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "movegen/perft.h"
#include "position/init.h"

namespace {

struct PerftCase {
    const char* fen;
    std::vector<uint64_t> counts; // depths 1, 2, ...
};

const PerftCase CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {48, 2039, 97862}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890}},
    // Mirrored, Black to move: the same counts must come out for the other colour.
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", {6, 264, 9467, 422333}},
};

} // namespace

TEST(Perft, StandardPositionCounts) {
    initEngineTables();
    for (const auto& c : CASES) {
        ASSERT_TRUE(setupPosition(c.fen, 0)) << c.fen;
        for (size_t d = 0; d < c.counts.size(); ++d)
            EXPECT_EQ(perft(sideToMove, int(d + 1), 0), c.counts[d]) << c.fen << " depth " << d + 1;
    }
}
