// Time use: the designed allocation stays as it was, the network's soft limit moves the way
// its inputs say, and the root's node counts add up.
#include <gtest/gtest.h>

#include "eval/nnue.h"
#include "game/book.h"
#include "game/game.h"
#include "game/settings.h"
#include "position/fen.h"
#include "search/multipv.h"
#include "search/root.h"
#include "search/search_setup.h"
#include "search/threads.h"
#include "search/timeman.h"

namespace {

class TimeUse : public ::testing::Test {
protected:
    void SetUp() override {
        initEngineTables();
        char reason[128];
        ASSERT_TRUE(netReady || loadEmbeddedNetwork(reason, sizeof reason)) << reason;
        saved = netParams;
        oldMoves = levelMoves, oldInc = levelIncrement, oldTime = moveTime;
        ASSERT_TRUE(setupGame(START_FEN, 0));
    }
    void TearDown() override {
        netParams = saved;
        nnueEnabled = false;
        levelMoves = oldMoves, levelIncrement = oldInc, moveTime = oldTime;
    }
    SearchParams saved;
    int oldMoves, oldInc, oldTime;
};

} // namespace

// Target and hard limit of the designed rules for a few clocks; the network's profile, at
// its starting values, allocates the same, and only its own constants change that.
TEST_F(TimeUse, AllocationKeepsTheDesignedFiguresAndTheNetworkHasItsOwn) {
    struct Case { int64_t cs; int moves, incMs, time; uint64_t target, budget; };
    const Case cases[] = {
        {1000, 0, 0, 0, 187, 935},       // 10 s, no increment: 6000 / 32, five times that
        {100, 0, 10, 0, 23, 115},        // 1 s + 0.01 s
        {4, 0, 10, 0, 1, 1},             // 40 ms: all below the reserve, the least there is
        {30000, 40, 0, 0, 4390, 21950}, // 40 moves in 5 min, at the first move: 41 to go
        {500, 0, 0, 800, 800, 800},      // a move time under the clock's cap
        {20, 0, 0, 5000, 1, 1},          // a move time past what a small clock allows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cs);
        levelMoves = c.moves, levelIncrement = c.incMs, moveTime = c.time;
        for (bool net : {false, true}) {
            nnueEnabled = net;
            uint64_t target, budget;
            allocateTime(c.cs, target, budget);
            EXPECT_EQ(target, c.target) << net;
            EXPECT_EQ(budget, c.budget) << net;
        }
    }
    levelMoves = 0, levelIncrement = 0, moveTime = 0;
    ASSERT_TRUE(setSearchParam("timeSoftPercent", 90));
    ASSERT_TRUE(setSearchParam("timeHardPercent", 300));
    uint64_t target, budget;
    nnueEnabled = true;
    allocateTime(1000, target, budget);
    EXPECT_EQ(target, 281u);
    EXPECT_EQ(budget, 843u);
    nnueEnabled = false;
    allocateTime(1000, target, budget);
    EXPECT_EQ(target, 187u);
    EXPECT_EQ(budget, 935u);
}

TEST_F(TimeUse, SoftLimitShrinksWithAStableBestMoveAndGrowsAfterADrop) {
    const SearchParams& p = netParams;
    const Move a = 1 | 2 << 6, b = 3 | 4 << 6;
    // Half the nodes on the best move, score level: each iteration with the same move takes
    // a step off, down to the last step, then stays.
    TimeScaling s;
    uint64_t last = scaledSoftLimit(p, s, 1000, a, 30, 50, 100);
    EXPECT_EQ(last, 1000u * (150 - 50) * 135 / 100 * 120 / 10000);
    for (int i = 1; i <= p.timeStableMax + 2; i++) {
        const uint64_t now = scaledSoftLimit(p, s, 1000, a, 30, 50, 100);
        if (i <= p.timeStableMax) EXPECT_LT(now, last) << i;
        else EXPECT_EQ(now, last) << i;
        last = now;
    }
    // A new best move starts the count again.
    const uint64_t changed = scaledSoftLimit(p, s, 1000, b, 30, 50, 100);
    EXPECT_GT(changed, last);

    struct Case { int previous, score; uint64_t bestNodes; const char* what; };
    const Case cases[] = {
        {30, 30, 90, "most nodes on the best move: sooner"},
        {30, 30, 10, "few nodes on the best move: later"},
        {30, 0, 50, "30 cp dropped: later"},
        {30, -2000, 50, "a collapse: later, to the cap"},
        {30, 80, 50, "a rise: as level"},
    };
    uint64_t level;
    {
        TimeScaling t;
        scaledSoftLimit(p, t, 1000, a, 30, 50, 100);
        level = scaledSoftLimit(p, t, 1000, b, 30, 50, 100);
    }
    for (const Case& c : cases) {
        TimeScaling t;
        scaledSoftLimit(p, t, 1000, a, c.previous, 50, 100);
        const uint64_t v = scaledSoftLimit(p, t, 1000, b, c.score, c.bestNodes, 100);
        const int drop = c.previous - c.score;
        if (c.bestNodes > 50) EXPECT_LT(v, level) << c.what;
        else if (c.bestNodes < 50) EXPECT_GT(v, level) << c.what;
        else if (drop <= 0) EXPECT_EQ(v, level) << c.what;
        else EXPECT_EQ(v, level * (100 + std::min(drop * p.timeDropPercent / 10, p.timeDropMax)) / 100) << c.what;
    }
}

// Tuned to the ends of their ranges, the factors still leave a soft limit.
TEST_F(TimeUse, NoTunedValueMakesTheSoftLimitVanish) {
    for (const char* name : {"timeNodeBase", "timeNodeScale", "timeStableBase"})
        setSearchParam(name, findSearchParam(name)->min);
    for (const char* name : {"timeStableStep", "timeStableMax"}) setSearchParam(name, findSearchParam(name)->max);
    TimeScaling s;
    uint64_t v = 0;
    for (int i = 0; i < 20; i++) v = scaledSoftLimit(netParams, s, 100000, 1, 0, 100, 100);
    EXPECT_GT(v, 0u);
}

// Every node of a search but the root's own lies under one root move.
TEST_F(TimeUse, RootMoveNodesAddUpToTheSearch) {
    prepare("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9");
    MoveList legal;
    const Bitboard checkers = beginSearch(mainThread, mainThread.board, ~uint64_t(0) >> 1, legal);
    beginRootLines(mainThread, nullptr, 0, false);
    RootLimits limits;
    limits.lastDepth = 9;
    limits.fullDepth = true;
    deepen(mainThread, checkers, limits);
    uint64_t sum = 0;
    for (uint64_t n : mainThread.rootNodes) sum += n;
    const uint64_t all = mainThread.nodes + mainThread.qnodes;
    EXPECT_LT(sum, all);
    EXPECT_GE(sum + 100, all); // a root node per iteration and per window
    EXPECT_GT(mainThread.rootNodes[mainThread.pv[0][0] & 0xFFF], sum / uint64_t(legal.count));
}
