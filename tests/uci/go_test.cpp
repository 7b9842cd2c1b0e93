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

TEST(UciGo, NoGoWaitsForAStopItWasNotMeantTo) {
    initEngineTables();
    struct Case { const char* position; const char* args; int clockToMove; int depth; int perft; };
    const Case cases[] = {
        // A clock field without the time of the side to move: that time is up.
        {"startpos", "winc 1000", 0, 0, 0},
        {"startpos", "btime 1000 binc 10", 0, 0, 0},
        {"startpos", "movestogo 20", 0, 0, 0},
        {"startpos moves e2e4", "wtime 1000 winc 10", 0, 0, 0},
        {"startpos", "wtime 5000 binc 10", 5000, 0, 0},
        {"startpos", "wtime abc btime 3000", 0, 0, 0},
        // A number that does not read (or below 0) is no limit; with nothing else the
        // search is shallow.
        {"startpos", "nodes -1", NO_CLOCK, 1, 0},
        {"startpos", "wtime abc", NO_CLOCK, 1, 0},
        {"startpos", "depth -1", NO_CLOCK, 1, 0},
        {"startpos", "mate -2 ponder", NO_CLOCK, 1, 0},
        {"startpos", "winc -5", NO_CLOCK, 1, 0},
        {"startpos", "nodes -1 movetime 100", NO_CLOCK, 0, 0},
        {"startpos", "nodes x depth 4", NO_CLOCK, 4, 0},
        {"startpos", "infinite nodes -1", NO_CLOCK, 0, 0}, // waits for "stop" as asked
        // Without a number to spoil, no limit stays no limit.
        {"startpos", "", NO_CLOCK, 0, 0},
        {"startpos", "depth 0 movetime 0 nodes 0 mate 0", NO_CLOCK, 0, 0},
        // perft without a depth of 1 or more counts nothing and searches nothing.
        {"startpos", "perft 0", NO_CLOCK, 0, -1},
        {"startpos", "perft -1", NO_CLOCK, 0, -1},
        {"startpos", "perft", NO_CLOCK, 0, -1},
        {"startpos", "perft x nodes -1", NO_CLOCK, 0, -1},
        {"startpos", "perft 3", NO_CLOCK, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " / " + c.args);
        ASSERT_TRUE(setUciPosition(c.position));
        GoLimits g;
        parseGo(c.args, g);
        EXPECT_EQ(g.clock[game.sideToMove], c.clockToMove);
        EXPECT_EQ(g.depth, c.depth);
        EXPECT_EQ(g.perft, c.perft);
    }
}
