// Analysis: thinking lines and never a move; "." changes nothing; a move restarts the
// analysis on the new position; "exit" ends it.
#include <gtest/gtest.h>

#include "game/game.h"
#include "protocol/legality.h"
#include "protocol/think_session.h"

namespace {

// Reads thinking lines until one of at least depth arrives; fails on any "move " line.
bool analyseTo(EngineProcess& e, int depth, int timeoutMs, ThinkingLine& t) {
    std::vector<std::string> others;
    while (readThinking(e, timeoutMs, t, &others))
        if (t.depth >= depth) break;
    for (const std::string& line : others) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
    return t.depth >= depth;
}

} // namespace

TEST(AnalyzeThink, AnalysisFollowsTheMovesAndEndsOnExit) {
    struct Case { std::vector<std::string> start; const char* fen; const char* move; };
    const Case cases[] = {
        {{"analyze"}, START, "e2e4"},
        {{"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "e2e4"},
        {{"sd 3", "new", "analyze"}, START, "e2e4"}, // "new" lifts the depth limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.back());
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        for (const std::string& line : c.start) e.send(line);
        ThinkingLine t;
        ASSERT_TRUE(analyseTo(e, 4, 10000, t));
        EXPECT_TRUE(legalAfter(c.fen, {}, t.moves[0])) << t.moves[0];
        int reached = t.depth;
        e.send(".");
        ASSERT_TRUE(analyseTo(e, reached + 1, 20000, t)); // still deepening the same search

        e.send(c.move);
        // Lines of the old search may still come; the new one starts again at depth 1.
        std::vector<std::string> others;
        bool restarted = false;
        while (!restarted && readThinking(e, 10000, t, &others)) restarted = t.depth == 1;
        ASSERT_TRUE(restarted);
        EXPECT_TRUE(legalAfter(c.fen, {c.move}, t.moves[0])) << t.moves[0];
        for (const std::string& line : others) EXPECT_NE(line.rfind("move ", 0), 0u) << line;

        e.send("exit");
        e.send("ping 4");
        others.clear();
        EXPECT_TRUE(e.readUntil("pong 4", 5000, &others));
        for (const std::string& line : others) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
        EXPECT_TRUE(e.readAllStdout(700).empty()); // analysis has ended
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
}

TEST(AnalyzeThink, StatusLineShowsTheProgressOfTheSearch) {
    // "." during analysis: "stat01: TIME NODES DEPTH MOVESLEFT TOTALMOVES CURRMOVE", with the
    // centiseconds and nodes so far, the iteration, the root moves left and in all, and the
    // root move being searched. Outside analysis "." stays silent.
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    e.send("force");
    e.send("e2e4");
    e.send(".");
    e.send("analyze");
    ThinkingLine t;
    ASSERT_TRUE(analyseTo(e, 8, 10000, t));
    e.send(".");
    std::vector<std::string> seen;
    ASSERT_TRUE(e.readUntil("stat01: ", 5000, &seen, true));
    for (size_t i = 0; i + 1 < seen.size(); i++) EXPECT_TRUE(parseThinkingLine(seen[i], t)) << seen[i];
    unsigned long long centiseconds = 0, nodes = 0;
    int depth = 0, left = -1, total = 0;
    char move[16] = "";
    ASSERT_EQ(std::sscanf(seen.back().c_str(), "stat01: %llu %llu %d %d %d %15s", &centiseconds, &nodes, &depth,
                          &left, &total, move), 6)
        << seen.back();
    EXPECT_GT(nodes, t.nodes);
    EXPECT_GE(centiseconds, t.centiseconds);
    EXPECT_GE(depth, t.depth); // the iteration after the last line, or the same when it has just ended
    EXPECT_EQ(total, 20);      // Black's moves after 1. e4
    EXPECT_GE(left, 0);
    EXPECT_LT(left, total);
    EXPECT_TRUE(legalAfter(START, {"e2e4"}, move)) << move;
    e.send("exit");
}
