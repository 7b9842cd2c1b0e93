// Lines that arrive while the engine thinks on its own move.
#include <gtest/gtest.h>

#include "protocol/legality.h"
#include "protocol/think_session.h"

namespace {

// The engine plays White with a minute per move and is seen searching.
void startLongSearch(EngineProcess& e) {
    e.send("st 60");
    e.send("go");
    ThinkingLine t;
    ASSERT_TRUE(readThinking(e, 5000, t));
}

enum SearchMode { OWN_MOVE, PONDERING, ANALYSING };

// Sets the engine searching: its own move with two seconds, pondering on a predicted reply,
// or analysis. False when pondering could not be started.
bool startSearching(EngineProcess& e, SearchMode mode) {
    if (mode == PONDERING) return !startPondering(e, 1).predicted.empty();
    if (mode == OWN_MOVE) {
        e.send("st 2");
        e.send("go");
    } else {
        e.send("analyze");
    }
    return true;
}

} // namespace

TEST(PlayInput, PingIsAnsweredQuestionMarkMovesQuitEnds) {
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    startLongSearch(e);
    e.send("ping 5");
    std::vector<std::string> seen;
    EXPECT_TRUE(e.readUntil("pong 5", 3000, &seen));
    e.send("?");
    std::string move = readMove(e, 3000);
    EXPECT_TRUE(legalAfter(START, {}, move)) << move;

    e.send("h7h6"); // the engine thinks again
    ThinkingLine t;
    ASSERT_TRUE(readThinking(e, 5000, t));
    e.send("quit");
    int status = -1;
    EXPECT_TRUE(e.waitExit(status, 3000));
    EXPECT_EQ(status, 0);
}

TEST(PlayInput, MoveLineDuringOwnSearchPlaysNowThenCountsAsTheReply) {
    // With pondering on, the line is taken before any pondering starts.
    for (const char* ponder : {"easy", "hard"}) {
        SCOPED_TRACE(ponder);
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        e.send(ponder);
        startLongSearch(e);
        e.send("h7h6"); // early, but legal after any first move of White
        std::string move = readMove(e, 3000);
        EXPECT_TRUE(legalAfter(START, {}, move)) << move;
        ThinkingLine t;
        ASSERT_TRUE(readThinking(e, 5000, t)); // h7h6 was taken as Black's move: White thinks again
        e.send("?");
        std::string second = readMove(e, 3000);
        EXPECT_TRUE(legalAfter(START, {move, "h7h6"}, second)) << second;
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
}

TEST(PlayInput, ForceAndNewDuringSearchStopItWithoutAMove) {
    struct Case { const char* command; const char* check; const char* expect; };
    // After "force" a White move is taken silently; after "new" the engine plays Black
    // again and answers White's move.
    const Case cases[] = {{"force", "e2e4", nullptr}, {"new", "e2e4", "reply"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        startLongSearch(e);
        e.send(c.command);
        e.send("sd 2");
        e.send(c.check);
        e.send("ping 8");
        std::vector<std::string> seen;
        ASSERT_TRUE(e.readUntil("pong 8", 5000, &seen));
        std::string reply;
        for (const std::string& line : seen)
            if (line.rfind("move ", 0) == 0) reply = line.substr(5);
        if (c.expect) {
            EXPECT_TRUE(legalAfter(START, {c.check}, reply)) << reply;
        } else {
            EXPECT_TRUE(reply.empty()) << reply;
        }
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
}

TEST(PlayInput, EndOfInputFinishesOwnMoveButEndsPonderingAndAnalysis) {
    for (SearchMode mode : {OWN_MOVE, PONDERING, ANALYSING}) {
        SCOPED_TRACE(int(mode));
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        ThinkingLine t;
        ASSERT_TRUE(startSearching(e, mode));
        if (mode != PONDERING) {
            ASSERT_TRUE(readThinking(e, 5000, t));
        }
        e.closeStdin();
        std::vector<ThinkingLine> thinking;
        std::string move = readMove(e, mode == OWN_MOVE ? 8000 : 2000, &thinking);
        EXPECT_EQ(move.empty(), mode != OWN_MOVE) << move;
        if (mode == OWN_MOVE) { // it used its two seconds
            ASSERT_FALSE(thinking.empty());
            EXPECT_GE(thinking.back().centiseconds, 150u);
        }
        int status = -1;
        EXPECT_TRUE(e.waitExit(status, 3000));
        EXPECT_EQ(status, 0);
    }
}

TEST(PlayInput, PingAloneKeepsEverySearchGoing) {
    // The pong comes at once, and with no line behind the ping the search goes on: the own
    // move comes when its time is up, pondering and analysis go on deepening.
    for (SearchMode mode : {OWN_MOVE, PONDERING, ANALYSING}) {
        SCOPED_TRACE(int(mode));
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        ThinkingLine t;
        ASSERT_TRUE(startSearching(e, mode));
        do ASSERT_TRUE(readThinking(e, 5000, t));
        while (t.depth < 4);
        e.send("ping 7");
        std::vector<std::string> seen;
        ASSERT_TRUE(e.readUntil("pong 7", 3000, &seen));
        int reached = t.depth;
        for (const std::string& line : seen)
            if (parseThinkingLine(line, t)) reached = t.depth;
        if (mode == OWN_MOVE) {
            EXPECT_TRUE(legalAfter(START, {}, readMove(e, 6000)));
        } else {
            bool deeper = false;
            while (!deeper && readThinking(e, 15000, t)) deeper = t.depth > reached;
            EXPECT_TRUE(deeper);
        }
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
}

TEST(PlayInput, SettingsDuringOwnSearchWaitForTheMoveAndKeepItsTime) {
    // Settings every 0.3 s used to restart the search with a whole new budget each time, and
    // the move never came. Now the search keeps its two seconds and the settings, and a ping
    // behind them, follow the move in order.
    for (const char* ponder : {"easy", "hard"}) {
        SCOPED_TRACE(ponder);
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        e.send(ponder);
        e.send("st 2");
        const auto start = std::chrono::steady_clock::now();
        e.send("go");
        ThinkingLine t;
        ASSERT_TRUE(readThinking(e, 5000, t));
        for (const char* line : {"option MultiPV=1", "memory 8", "option MultiPV=1", "ping 3", "option MultiPV=x"}) {
            usleep(300000);
            e.send(line);
        }
        std::vector<ThinkingLine> thinking;
        std::vector<std::string> others;
        const std::string move = readMove(e, 5000, &thinking, &others);
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   start).count());
        EXPECT_TRUE(legalAfter(START, {}, move)) << move;
        EXPECT_LT(ms, 4000);
        ASSERT_FALSE(thinking.empty());
        EXPECT_GE(thinking.back().centiseconds, 150u); // one search, its clock never reset
        EXPECT_TRUE(others.empty()) << others[0];
        std::vector<std::string> after;
        ASSERT_TRUE(e.readUntil("tellusererror MultiPV needs a number, not 'x'", 3000, &after));
        ASSERT_GE(after.size(), 2u);
        EXPECT_EQ(after[after.size() - 2], "pong 3");
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
}
