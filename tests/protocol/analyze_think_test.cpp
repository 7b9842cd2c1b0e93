// Analysis: thinking lines and never a move; "." changes nothing; a move restarts the
// analysis on the new position; "exit" ends it.
#include <gtest/gtest.h>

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
