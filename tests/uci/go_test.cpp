// The words of "go".
#include <gtest/gtest.h>

#include <string>

#include "position/board_support.h"
#include "uci/go.h"
#include "uci/position.h"

namespace {

std::string searchMoves(const GoLimits& g) {
    std::string s;
    for (int i = 0; i < g.searchMoveCount; i++) {
        if (i) s += ' ';
        s += moveText(g.searchMoves[i]);
    }
    return s;
}

} // namespace

TEST(UciGo, WordsAndNumbers) {
    initEngineTables();
    ASSERT_TRUE(setUciPosition("startpos"));
    GoLimits g;
    parseGo(" wtime 300000 btime -20 winc 2000 binc 1000 movestogo 40 depth 7 nodes 123456789012 movetime 500 "
            "mate 3 infinite ponder", g);
    EXPECT_EQ(g.clock[WHITE], 300000);
    EXPECT_EQ(g.clock[BLACK], -20);
    EXPECT_EQ(g.increment[WHITE], 2000);
    EXPECT_EQ(g.increment[BLACK], 1000);
    EXPECT_EQ(g.movesToGo, 40);
    EXPECT_EQ(g.depth, 7);
    EXPECT_EQ(g.nodes, 123456789012ULL);
    EXPECT_EQ(g.moveTime, 500);
    EXPECT_EQ(g.mate, 3);
    EXPECT_TRUE(g.infinite);
    EXPECT_TRUE(g.ponder);
    EXPECT_EQ(g.searchMoveCount, 0);

    // Each "go" starts from nothing; a word without its number leaves the number unset and
    // the next word is read as a word; limits beyond any search are cut.
    parseGo("depth wtime 5 nodes 99999999999999999999999 depth 1000 bogus binc x", g);
    EXPECT_EQ(g.clock[WHITE], 5);
    EXPECT_EQ(g.clock[BLACK], NO_CLOCK);
    EXPECT_EQ(g.depth, UCI_MAX_DEPTH);
    EXPECT_EQ(g.nodes, UINT64_MAX);
    EXPECT_EQ(g.increment[BLACK], 0);
    EXPECT_FALSE(g.infinite);
    EXPECT_FALSE(g.ponder);
}

TEST(UciGo, SearchMovesKeepsTheLegalOnesUpToTheNextWord) {
    initEngineTables();
    ASSERT_TRUE(setUciPosition("startpos moves e2e4"));
    struct Case { const char* args; const char* moves; int depth; };
    const Case cases[] = {
        {"searchmoves e7e5 d7d5", "e7e5 d7d5", 0},
        {"searchmoves e7e5 e2e4 e7e5 zz G8F6 depth 4", "e7e5 g8f6", 4}, // illegal, repeated, not moves
        {"depth 2 searchmoves", "", 2},
        {"searchmoves e2e3", "", 0},                                   // none legal: every move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        GoLimits g;
        parseGo(c.args, g);
        EXPECT_EQ(searchMoves(g), c.moves);
        EXPECT_EQ(g.depth, c.depth);
    }
}
