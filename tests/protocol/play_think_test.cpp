// The engine thinks and plays: the "-sd" mode, thinking lines, mate announcements, the
// book move, the clock and depth settings, a finished game, and a "ping" during a search.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/game.h"
#include "protocol/think_session.h"

namespace {

const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

struct SdRun {
    std::vector<ThinkingLine> thinking;
    std::vector<std::string> others;
    std::string move;
    int status = -1;
};

SdRun runSd(const std::string& depth, const std::string& fen, bool closeInput) {
    ScratchDir dir;
    EngineProcess e({"-sd", depth, fen}, dir.path());
    SdRun r;
    if (!e.started()) return r;
    if (closeInput) e.closeStdin();
    r.move = readMove(e, 60000, &r.thinking, &r.others);
    for (const std::string& line : e.readAllStdout(300)) r.others.push_back(line);
    if (!e.waitExit(r.status, 5000)) r.status = -1;
    return r;
}

} // namespace

TEST(PlayThink, SdModeDeepensPrintsItsLinesAndExits) {
    struct Case { const char* depth; const char* fen; bool closeInput; };
    const Case cases[] = {
        {"1", KIWIPETE, false},
        {"6", KIWIPETE, false},
        {"8", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", true}, // no input at all: it still finishes
        {"-5", KIWIPETE, false},                                   // at least one iteration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("-sd ") + c.depth);
        SdRun r = runSd(c.depth, c.fen, c.closeInput);
        EXPECT_EQ(r.status, 0);
        ASSERT_FALSE(r.move.empty());
        EXPECT_TRUE(r.others.empty()) << r.others[0];
        int depth = std::max(1, std::atoi(c.depth));
        ASSERT_GE(r.thinking.size(), 1u);
        EXPECT_LE(int(r.thinking.size()), depth);
        if (depth == 1) {
            EXPECT_EQ(r.thinking.size(), 1u);
        }
        for (size_t i = 1; i < r.thinking.size(); i++) EXPECT_GT(r.thinking[i].depth, r.thinking[i - 1].depth);
        EXPECT_LE(r.thinking.back().depth, depth);
        EXPECT_EQ(r.move, r.thinking.back().moves[0]);
    }
}

TEST(PlayThink, MatesAreAnnouncedInMoves) {
    struct Case { const char* fen; int shown; const char* move; bool stopsEarly; };
    const Case cases[] = {
        {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 100002, nullptr, true},  // mate in 2 ends the deepening
        {"7k/R7/8/8/8/8/8/1R4K1 b - - 0 1", -100001, "h8g8", false}, // mated in 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        SdRun r = runSd("20", c.fen, false);
        EXPECT_EQ(r.status, 0);
        ASSERT_FALSE(r.thinking.empty());
        EXPECT_EQ(r.thinking.back().score, c.shown);
        if (c.move) {
            EXPECT_EQ(r.move, c.move);
        }
        if (c.stopsEarly) {
            EXPECT_LT(r.thinking.back().depth, 20);
        }
    }
}

TEST(PlayThink, BookMovesComeWithoutThinking) {
    ScratchDir dir;
    dir.write("zanbook.pgn",
              "[Event \"casual\"]\n[White \"Zandorth 5.10.5\"]\n[Black \"someone\"]\n[Result \"1-0\"]\n\n"
              "1. e4 e5 2. Nf3 Nc6 1-0\n");
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    e.send("new");
    e.send("go");
    std::vector<ThinkingLine> thinking;
    EXPECT_EQ(readMove(e, 5000, &thinking), "e2e4");
    e.send("e7e5");
    EXPECT_EQ(readMove(e, 5000, &thinking), "g1f3");
    EXPECT_TRUE(thinking.empty());
}

TEST(PlayThink, DepthAndTimeSettingsBoundTheSearch) {
    // "sd 1": one iteration. "st 1": a move after about a second of a search that could
    // otherwise go on for minutes. "new" takes the depth back to the loop's start value and
    // "level" replaces "st", so a ten-second clock gets its usual share (a quarter second
    // as the target), not the six seconds of the old "st".
    struct Case {
        std::vector<std::string> args, lines;
        int timeoutMs;
        int lastDepth;             // the deepest iteration allowed
        unsigned maxCentiseconds;  // 0: not checked
    };
    const Case cases[] = {
        {{}, {"sd 1", "go"}, 5000, 1, 0},
        {{}, {"sd 0", "go"}, 5000, 1, 0}, // a "go" always gets a move: at least one iteration
        {{}, {"sd -5", "go"}, 5000, 1, 0},
        {{}, {"st 1", "go"}, 6000, 64, 0},
        {{}, {"st 6", "new", "level 0 0:10 0.1", "time 1000", "go"}, 5000, 64, 300},
        {{"-sd", "2"}, {"sd 5", "new", "go"}, 5000, 2, 0},
        // A negative increment reads as none: the usual share, not the clock's cap of 7.8 s.
        {{}, {"level 0 0:10 -5", "time 1000", "go"}, 5000, 64, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        ScratchDir dir;
        EngineProcess e(c.args, dir.path());
        ASSERT_TRUE(e.started());
        for (const std::string& line : c.lines) e.send(line);
        std::vector<ThinkingLine> thinking;
        std::string move = readMove(e, c.timeoutMs, &thinking);
        ASSERT_FALSE(move.empty());
        ASSERT_FALSE(thinking.empty());
        EXPECT_EQ(move, thinking.back().moves[0]);
        EXPECT_LE(thinking.back().depth, c.lastDepth);
        if (c.lastDepth < 64) {
            EXPECT_EQ(int(thinking.size()), c.lastDepth);
        }
        if (c.maxCentiseconds) {
            EXPECT_LT(thinking.back().centiseconds, c.maxCentiseconds);
        }
        e.send("quit");
        int status;
        EXPECT_TRUE(e.waitExit(status, 3000));
    }
}

TEST(PlayThink, MatedEngineAnnouncesNoMove) {
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    for (const char* line : {"force", "f2f3", "e7e5", "g2g4", "d8h4"}) e.send(line);
    std::vector<std::string> seen;
    EXPECT_TRUE(e.readUntil("0-1 {Black mates}", 3000, &seen));
    e.send("go"); // the engine takes White, which is mated
    e.send("ping 1");
    seen.clear();
    EXPECT_TRUE(e.readUntil("pong 1", 5000, &seen));
    for (const std::string& line : seen) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
}

TEST(PlayThink, PingDuringSearchIsAnsweredAndALaterSetboardWaitsForTheLoop) {
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    e.send("st 60");
    e.send("go");
    ThinkingLine t;
    ASSERT_TRUE(readThinking(e, 5000, t)); // the search runs
    e.send("ping 5");
    // Black to move with a single legal reply; the engine keeps White.
    e.send("setboard 7k/8/8/8/8/8/8/K5R1 b - - 0 1");
    std::vector<std::string> seen;
    EXPECT_TRUE(e.readUntil("pong 5", 3000, &seen));
    e.send("ping 6");
    seen.clear();
    EXPECT_TRUE(e.readUntil("pong 6", 3000, &seen));
    for (const std::string& line : seen) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
    e.send("sd 2");
    e.send("go"); // now the engine plays Black in the new position
    EXPECT_EQ(readMove(e, 10000), "h8h7");
}

TEST(PlayThink, HintNamesTheExpectedReply) {
    // After its move the engine expects the second move of its last line; while pondering,
    // the predicted move. Before any search, and in force mode, it has no hint.
    {
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        e.send("hint");
        e.send("sd 6");
        e.send("go");
        std::vector<ThinkingLine> thinking;
        std::vector<std::string> others;
        std::string move = readMove(e, 10000, &thinking, &others);
        EXPECT_TRUE(others.empty()) << others[0]; // no hint before the search
        ASSERT_FALSE(thinking.empty());
        ASSERT_GE(thinking.back().moves.size(), 2u);
        e.send("hint");
        std::string line;
        ASSERT_TRUE(e.readLine(line, 3000));
        EXPECT_EQ(line, "Hint: " + thinking.back().moves[1]);
        e.send("force");
        e.send("hint");
        e.send("ping 1");
        ASSERT_TRUE(e.readLine(line, 3000));
        EXPECT_EQ(line, "pong 1");
    }
    {
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        PonderStart p = startPondering(e, 1);
        ASSERT_FALSE(p.predicted.empty());
        e.send("hint");
        std::vector<std::string> seen;
        EXPECT_TRUE(e.readUntil("Hint: " + p.predicted, 3000, &seen));
        ThinkingLine t;
        EXPECT_TRUE(readThinking(e, 10000, t)); // pondering goes on
        EXPECT_EQ(t.predicted, p.predicted);
    }
}

TEST(PlayThink, NodeRateMakesTheClockCountNodes) {
    // With "nps RATE" the clock counts RATE nodes to the second, and the move time is a node
    // budget (python-chess sends "nps 1" and "st NODES" for a node limit, with no clock). The
    // clock is read every 1024 nodes, so a search may pass its budget by that many and what
    // the quiescence searches add meanwhile. The thinking lines show the processor time used,
    // here well under the ten seconds of the wall-clock case. "new" brings the wall clock back.
    struct Case { std::vector<std::string> lines; unsigned long long minNodes, maxNodes; };
    const Case cases[] = {
        {{"nps 1000", "st 20", "go"}, 20000, 60000},
        {{"nps 1", "st 20000", "go"}, 20000, 60000},
        {{"nps 1000", "new", "st 1", "go"}, 100000, ~0ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0] + " " + c.lines[1]);
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        for (const std::string& line : c.lines) e.send(line);
        std::vector<ThinkingLine> thinking;
        std::vector<std::string> others;
        std::string move = readMove(e, 10000, &thinking, &others);
        ASSERT_FALSE(move.empty());
        EXPECT_TRUE(others.empty()) << others[0];
        ASSERT_FALSE(thinking.empty());
        EXPECT_EQ(move, thinking.back().moves[0]);
        EXPECT_GE(thinking.back().nodes, c.minNodes);
        EXPECT_LE(thinking.back().nodes, c.maxNodes);
        EXPECT_LT(thinking.back().centiseconds, 1000u);
    }
}
