// Thinking on the opponent's time: the predicted reply, a hit, a miss, and the commands
// that end or keep a ponder search.
#include <gtest/gtest.h>

#include "protocol/legality.h"
#include "protocol/think_session.h"

TEST(PonderThink, HitCountsTheTimeFromTheStartOfPondering) {
    // With "st 3", a hit after four seconds of pondering is already over time: the engine
    // answers at once, and its last line counts the time from the start of pondering.
    // With a minute per move ("?" makes the first one), a clock of under half a second
    // also brings the answer at once.
    struct Case { int seconds; bool moveNow; int ponderMs; const char* clock; int minCentiseconds; };
    const Case cases[] = {{3, false, 4000, nullptr, 300}, {60, true, 500, "time 30", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        PonderStart p = startPondering(e, c.seconds, c.moveNow);
        ASSERT_FALSE(p.predicted.empty());
        EXPECT_TRUE(legalAfter(START, {p.engineMove}, p.predicted));
        std::string line;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.ponderMs);
             std::chrono::steady_clock::now() < end;)
            e.readLine(line, 100);
        if (c.clock) e.send(c.clock);
        e.send(p.predicted);
        std::vector<ThinkingLine> thinking;
        std::string reply = readMove(e, 3000, &thinking);
        ASSERT_FALSE(reply.empty());
        EXPECT_TRUE(legalAfter(START, {p.engineMove, p.predicted}, reply)) << reply;
        if (!thinking.empty()) {
            EXPECT_GE(thinking.back().centiseconds, unsigned(c.minCentiseconds));
        }
        e.send("quit");
        int status;
        EXPECT_TRUE(e.waitExit(status, 3000));
    }
}

TEST(PonderThink, MissTakesThePredictionBackAndAnswersTheRealMove) {
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    PonderStart p = startPondering(e, 1);
    ASSERT_FALSE(p.predicted.empty());
    // h7h6 or a7a6: one of them is not the prediction, both are legal after any first move.
    std::string real = p.predicted == "h7h6" ? "a7a6" : "h7h6";
    e.send(real);
    std::vector<ThinkingLine> thinking;
    std::string reply = readMove(e, 10000, &thinking);
    ASSERT_FALSE(reply.empty());
    EXPECT_TRUE(legalAfter(START, {p.engineMove, real}, reply)) << reply;
    EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
}

TEST(PonderThink, CommandsDuringPonderingEndItOrKeepIt) {
    // After the commands the predicted reply is sent: a ponder search that went on takes it
    // as a hit and answers from where it stands; one that stopped starts again at depth 1.
    enum Then { KEEPS, STOPS, ENGINE_TAKES_BLACK };
    struct Case { std::vector<std::string> lines; Then then; };
    const std::vector<Case> cases = {
        {{"time 5000", "otim 5000"}, KEEPS},
        {{"easy"}, STOPS},
        {{"go"}, ENGINE_TAKES_BLACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        PonderStart p = startPondering(e, 1);
        ASSERT_FALSE(p.predicted.empty());
        for (const std::string& line : c.lines) e.send(line);
        if (c.then == ENGINE_TAKES_BLACK) {
            // The prediction is off the board: the engine searches Black's move in the game.
            std::string reply = readMove(e, 10000);
            EXPECT_TRUE(legalAfter(START, {p.engineMove}, reply)) << reply;
            continue;
        }
        std::string line;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
             std::chrono::steady_clock::now() < end;)
            e.readLine(line, 50);
        e.send(p.predicted);
        std::vector<ThinkingLine> thinking;
        std::string reply = readMove(e, 10000, &thinking);
        EXPECT_TRUE(legalAfter(START, {p.engineMove, p.predicted}, reply)) << reply;
        bool restarted = false;
        for (const ThinkingLine& t : thinking) restarted = restarted || t.depth == 1;
        EXPECT_EQ(restarted, c.then == STOPS);
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
}

TEST(PonderThink, UndoAndForceActOnTheRealGame) {
    {
        // force: the prediction is taken back, so playing it by hand is legal.
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        PonderStart p = startPondering(e, 1);
        ASSERT_FALSE(p.predicted.empty());
        e.send("force");
        e.send(p.predicted);
        e.send("ping 2");
        std::vector<std::string> seen;
        EXPECT_TRUE(e.readUntil("pong 2", 3000, &seen));
        for (const std::string& line : seen) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
    {
        // undo: the prediction goes, then the engine's own move; it is White's turn again.
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        PonderStart p = startPondering(e, 1);
        ASSERT_FALSE(p.predicted.empty());
        e.send("undo");
        std::string again = readMove(e, 10000);
        EXPECT_TRUE(legalAfter(START, {}, again)) << again;
    }
}
