// A driver of its own hands the root its own limits: the protocols' neither limit its search
// nor change under it.
#include <gtest/gtest.h>

#include "datagen/nodesearch.h"
#include "position/fen.h"
#include "position/init.h"
#include "search/search.h"
#include "search/tt.h"

TEST(SearchLimitsTest, ANodeSearchNeitherReadsNorWritesTheProtocolsLimits) {
    initEngineTables();
    clearHashTable();
    const SearchLimits saved = protocolLimits;
    // Limits that would stop any search at its first poll, and a stale stop flag.
    protocolLimits.startTime = 123;
    protocolLimits.timeBudget = 1;
    protocolLimits.timeFromMs = 7;
    protocolLimits.nodeRate = 1;
    protocolLimits.pollsInput = true;
    protocolLimits.nodeLimit = 50;
    protocolLimits.nodeLimitStopped = true;
    const SearchLimits set = protocolLimits;

    static Position p;
    ASSERT_TRUE(setupPosition(p, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9"));
    NodeSearchResult r;
    ASSERT_TRUE(searchByNodes(p, 20000, 200000, r));
    EXPECT_GE(r.nodes, 20000u);
    EXPECT_LE(r.nodes, 200000u + 2048);
    EXPECT_NE(r.move, 0);

    EXPECT_EQ(mainThread.limits, &protocolLimits);
    EXPECT_EQ(protocolLimits.startTime, set.startTime);
    EXPECT_EQ(protocolLimits.timeBudget, set.timeBudget);
    EXPECT_EQ(protocolLimits.timeFromMs, set.timeFromMs);
    EXPECT_EQ(protocolLimits.pondering, set.pondering);
    EXPECT_EQ(protocolLimits.nodeRate, set.nodeRate);
    EXPECT_EQ(protocolLimits.pollsInput, set.pollsInput);
    EXPECT_EQ(protocolLimits.nodeLimit, set.nodeLimit);
    EXPECT_EQ(protocolLimits.nodeLimitStopped, set.nodeLimitStopped);
    protocolLimits = saved;
}
