// The parameter table: its rows, the tuning input, and setting a value, which must reach the
// network's next search and leave the designed search alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "eval/nnue.h"
#include "search/multipv.h"
#include "search/params.h"
#include "search/root.h"
#include "search/search_setup.h"
#include "search/threads.h"

namespace {

const char* const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";

// Nodes of a fixed-depth search of fen from a cleared table, with the network or without.
// Each search as a new game's first, so that histories a network search keeps do not carry over.
uint64_t searchNodes(const char* fen, int depth, bool net) {
    // Order matters here: prepare sets up the board and resets the table, the ordering data and
    // the counters, so what follows starts from the same state on each call and two node counts
    // can be compared for equality.
    prepare(fen);
    clearSearchHistories();
    nnueEnabled = net;
    MoveList legal;
    const Bitboard checkers = beginSearch(mainThread, mainThread.board, ~uint64_t(0) >> 1, legal);
    beginRootLines(mainThread, nullptr, 0, false);
    RootLimits limits;
    // Depth is the bound meant to end the search; prepare has already switched off input polling
    // and set a time budget of half the 64-bit range.
    limits.lastDepth = depth;
    limits.fullDepth = true;
    deepen(mainThread, checkers, limits);
    // The switch is global, so it goes back off before returning, whichever kind of search ran.
    nnueEnabled = false;
    return totalNodes();
}

// Loads the network once, when no earlier test has, and puts netParams back after each test,
// because setSearchParam writes to that shared global.
class SearchParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char reason[128];
        ASSERT_TRUE(netReady || loadEmbeddedNetwork(reason, sizeof reason)) << reason;
        saved = netParams;
    }
    void TearDown() override {
        netParams = saved;
        nnueEnabled = false;
    }
    SearchParams saved;
};

} // namespace

TEST_F(SearchParamsTest, RowsFitTheirRangesAndTheProfilesHoldTheirColumns) {
    std::set<std::string> names;
    for (int i = 0; i < SEARCH_PARAM_COUNT; i++) {
        const SearchParamInfo& p = SEARCH_PARAM_TABLE[i];
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(names.insert(p.name).second) << "the name twice";
        EXPECT_LE(p.min, p.designed);
        EXPECT_LE(p.designed, p.max);
        EXPECT_LE(p.min, p.network);
        EXPECT_LE(p.network, p.max);
        EXPECT_GE(p.step, 1);
        EXPECT_EQ(DESIGNED_PARAMS.*p.field, p.designed);
        // Holds only while netParams is untouched, which is why each test in this fixture must
        // restore it.
        EXPECT_EQ(netParams.*p.field, p.network);
        // Compares addresses: the lookup must hand back the table's own row, and a duplicate name
        // would find the wrong one.
        EXPECT_EQ(findSearchParam(p.name), &p);
    }
    EXPECT_FALSE(DESIGNED_PARAMS.net);
    EXPECT_TRUE(netParams.net);
}

TEST_F(SearchParamsTest, TuneInputHasOneLineAnEntryWithTheCurrentValue) {
    ASSERT_TRUE(setSearchParam("razorMargin", 410));
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    printTuneInput(f);
    // The stream was just written, so it must be repositioned before it can be read from the
    // start.
    std::rewind(f);
    char line[256];
    int n = 0;
    while (std::fgets(line, sizeof line, f)) {
        const SearchParamInfo& p = SEARCH_PARAM_TABLE[n++];
        char expected[256];
        std::snprintf(expected, sizeof expected, "%s, int, %d, %d, %d, %d, 0.002\n", p.name, netParams.*p.field, p.min,
                      p.max, p.step);
        EXPECT_STREQ(line, expected);
    }
    std::fclose(f);
    // The loop checks only lines that were printed, so this count is what catches missing rows.
    EXPECT_EQ(n, SEARCH_PARAM_COUNT);
    EXPECT_EQ(netParams.razorMargin, 410);
}

TEST_F(SearchParamsTest, SettingAValueChangesTheNetworkSearchAndNotTheDesignedOne) {
    const uint64_t net = searchNodes(MIDDLEGAME, 8, true), designed = searchNodes(MIDDLEGAME, 8, false);
    ASSERT_TRUE(setSearchParam("lateMoveFactor", 4));
    EXPECT_NE(searchNodes(MIDDLEGAME, 8, true), net);
    EXPECT_EQ(searchNodes(MIDDLEGAME, 8, false), designed);
    ASSERT_TRUE(setSearchParam("lateMoveFactor", saved.lateMoveFactor));
    // With the old value back, the exact first count must return, which shows that the difference
    // came from the parameter and not from state left by earlier searches.
    EXPECT_EQ(searchNodes(MIDDLEGAME, 8, true), net);
}

TEST_F(SearchParamsTest, ValuesAreClampedAndUnknownNamesRefused) {
    const SearchParamInfo* p = findSearchParam("futilityPerPly");
    ASSERT_NE(p, nullptr);
    struct Case { int value, kept; };
    // Out-of-range values stop at the nearer bound, INT_MIN included, while min + 1 is kept as it
    // is.
    const Case cases[] = {{p->max + 1000, p->max}, {p->min - 1000, p->min}, {INT_MIN, p->min}, {p->min + 1, p->min + 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(setSearchParam("futilityPerPly", c.value));
        EXPECT_EQ(netParams.futilityPerPly, c.kept) << c.value;
    }
    const SearchParams before = netParams;
    // Matching is exact in case and trailing space, and "net", though a member of SearchParams,
    // cannot be set by name.
    for (const char* name : {"", "futilityperply", "futilityPerPly ", "net"}) {
        EXPECT_FALSE(setSearchParam(name, 1)) << name;
        EXPECT_EQ(findSearchParam(name), nullptr) << name;
    }
    // Compares the whole struct, so a refused name that changed some other parameter would show as
    // well.
    EXPECT_EQ(std::memcmp(&before, &netParams, sizeof before), 0);
}
