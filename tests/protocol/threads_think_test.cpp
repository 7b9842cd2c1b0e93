// The engine thinking with several threads: "-sd", games with "?" and "ping" in the middle
// of searches, analysis, pondering, the end of input, and the table's size. The thinking
// lines come from the main thread alone, one per depth; every move is legal; nothing is
// written to standard error (a build with ThreadSanitizer reports races there).
#include <gtest/gtest.h>

#include "protocol/legality.h"
#include "protocol/think_session.h"

namespace {

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Thinking lines of one search: depths rising one by one from the first.
void expectOneThreadsLines(const std::vector<ThinkingLine>& lines) {
    for (size_t i = 1; i < lines.size(); i++) EXPECT_EQ(lines[i].depth, lines[i - 1].depth + 1) << "line " << i;
}

} // namespace

TEST(ThreadsThink, SdModeWithThreads) {
    struct Case { const char* depth; const char* fen; const char* threads; bool closeInput; };
    const Case cases[] = {
        {"9", KIWIPETE, "4", false},
        {"8", START, "3", true},
        {"12", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ScratchDir dir;
        EngineProcess e({"-sd", c.depth, c.fen, c.threads}, dir.path());
        ASSERT_TRUE(e.started());
        if (c.closeInput) e.closeStdin();
        std::vector<ThinkingLine> thinking;
        std::vector<std::string> others;
        const std::string move = readMove(e, 60000, &thinking, &others);
        int status = -1;
        EXPECT_TRUE(e.waitExit(status, 5000));
        EXPECT_EQ(status, 0);
        ASSERT_FALSE(thinking.empty());
        EXPECT_EQ(thinking.front().depth, 1);
        EXPECT_EQ(thinking.back().depth, std::atoi(c.depth));
        expectOneThreadsLines(thinking);
        EXPECT_TRUE(others.empty()) << others[0];
        EXPECT_EQ(move, thinking.back().moves[0]);
        EXPECT_TRUE(legalAfter(c.fen, {}, move)) << move;
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
}

TEST(ThreadsThink, GameWithThreadsMovesNowOnQuestionMarkAndAnswersPing) {
    // The engine plays both sides ("go" after each of its moves), the count changing on the
    // way, some of them before it moves and one in the middle of its search. Every few
    // moves a long search is cut short by "?", once after a "ping" that holds the search
    // until the "?" comes.
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    e.send("new");
    e.send("cores 4");
    std::vector<std::string> played;
    for (int i = 0; i < 12; i++) {
        SCOPED_TRACE(i);
        if (i == 6) e.send("cores 2");
        if (i == 9) e.send("cores 6");
        const bool cut = i % 3 == 2;
        e.send(cut ? "sd 64" : "sd 7");
        e.send(cut ? "st 60" : "st 0");
        e.send("go");
        if (cut) {
            ThinkingLine t;
            ASSERT_TRUE(readThinking(e, 10000, t));
            if (i == 5) {
                e.send("cores 3"); // during the search: it ends it, as any setting does
            } else {
                if (i == 8) {
                    e.send("ping 8");
                    EXPECT_TRUE(e.readUntil("pong 8", 5000));
                }
                e.send("?");
            }
        }
        std::vector<ThinkingLine> thinking;
        const std::string move = readMove(e, cut ? 10000 : 60000, &thinking);
        ASSERT_FALSE(move.empty());
        EXPECT_TRUE(legalAfter(START, played, move)) << move;
        expectOneThreadsLines(thinking);
        played.push_back(move);
        // Read what a finished game may add before the next "go".
        e.send("ping 100");
        ASSERT_TRUE(e.readUntil("pong 100", 5000));
    }
    e.send("quit");
    int status = -1;
    EXPECT_TRUE(e.waitExit(status, 5000));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
}

TEST(ThreadsThink, AnalysisWithThreadsFollowsTheMoves) {
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    e.send("cores 4");
    e.send("analyze");
    std::vector<std::string> others;
    ThinkingLine t;
    std::vector<ThinkingLine> lines;
    while (readThinking(e, 10000, t, &others) && t.depth < 8) lines.push_back(t);
    ASSERT_EQ(t.depth, 8);
    expectOneThreadsLines(lines);
    EXPECT_TRUE(legalAfter(START, {}, t.moves[0])) << t.moves[0];
    // A new count restarts the analysis, as a move does.
    for (const char* line : {"cores 2", "e2e4"}) {
        SCOPED_TRACE(line);
        e.send(line);
        bool restarted = false;
        while (!restarted && readThinking(e, 10000, t, &others)) restarted = t.depth == 1;
        ASSERT_TRUE(restarted);
    }
    EXPECT_TRUE(legalAfter(START, {"e2e4"}, t.moves[0])) << t.moves[0];
    e.send("exit");
    e.send("ping 4");
    EXPECT_TRUE(e.readUntil("pong 4", 5000, &others));
    for (const std::string& line : others) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
    EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
}

TEST(ThreadsThink, PonderingWithThreadsHitsAndMisses) {
    // A hit goes on as the search for the engine's move; a miss takes the prediction back;
    // a new count during pondering starts the ponder search again with it.
    enum Then { HIT, MISS, NEW_COUNT_THEN_HIT };
    for (Then then : {HIT, MISS, NEW_COUNT_THEN_HIT}) {
        SCOPED_TRACE(then);
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        e.send("cores 4");
        PonderStart p = startPondering(e, 1);
        ASSERT_FALSE(p.predicted.empty());
        ASSERT_TRUE(legalAfter(START, {p.engineMove}, p.predicted));
        std::string reply;
        if (then == NEW_COUNT_THEN_HIT) {
            e.send("cores 2");
            ThinkingLine t;
            bool restarted = false;
            while (!restarted && readThinking(e, 10000, t)) restarted = t.depth == 1 && t.predicted == p.predicted;
            ASSERT_TRUE(restarted);
        }
        const std::string answer = then == MISS ? (p.predicted == "h7h6" ? "a7a6" : "h7h6") : p.predicted;
        e.send(answer);
        std::vector<ThinkingLine> thinking;
        reply = readMove(e, 10000, &thinking);
        ASSERT_FALSE(reply.empty());
        EXPECT_TRUE(legalAfter(START, {p.engineMove, answer}, reply)) << reply;
        e.send("quit");
        int status = -1;
        EXPECT_TRUE(e.waitExit(status, 5000));
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
}

TEST(ThreadsThink, EndOfInputEndsEverySearchAndTheParkedThreads) {
    // Analysis and pondering end at once; a search for the engine's own move plays first.
    enum Kind { PARKED, ANALYSIS, PONDERING, OWN_MOVE };
    struct Case { Kind kind; bool quit; };
    const Case cases[] = {{PARKED, false}, {PARKED, true}, {ANALYSIS, false}, {ANALYSIS, true},
                          {PONDERING, false}, {OWN_MOVE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 2 + c.quit);
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        e.send("cores 5");
        ThinkingLine t;
        if (c.kind == ANALYSIS) {
            e.send("analyze");
            ASSERT_TRUE(readThinking(e, 10000, t));
        } else if (c.kind == PONDERING) {
            ASSERT_FALSE(startPondering(e, 1).predicted.empty());
        } else if (c.kind == OWN_MOVE) {
            e.send("st 2");
            e.send("go");
            ASSERT_TRUE(readThinking(e, 10000, t));
        } else {
            e.send("ping 1");
            ASSERT_TRUE(e.readUntil("pong 1", 5000));
        }
        if (c.quit) e.send("quit");
        e.closeStdin();
        std::vector<std::string> rest = e.readAllStdout(4000);
        int status = -1;
        EXPECT_TRUE(e.waitExit(status, 5000));
        EXPECT_EQ(status, 0);
        bool moved = false;
        for (const std::string& line : rest) moved = moved || line.rfind("move ", 0) == 0;
        EXPECT_EQ(moved, c.kind == OWN_MOVE);
        EXPECT_TRUE(e.stderrText().empty()) << e.stderrText();
    }
}

TEST(ThreadsThink, MemorySetsTheTableAndARefusedSizeKeepsIt) {
    // A size no machine has: the table stays as it was and the interface is told. The
    // sanitizers' allocators are asked to refuse it too instead of ending the program.
    ScratchDir dir;
    EngineProcess e({"-c",
                     "ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1\" "
                     "TSAN_OPTIONS=\"$TSAN_OPTIONS:allocator_may_return_null=1\" exec \"$0\"",
                     ZANDORTH_BIN},
                    dir.path(), "/bin/sh");
    ASSERT_TRUE(e.started());
    std::vector<std::string> played;
    struct Step { const char* memory; const char* told; };
    const Step steps[] = {
        {"memory 1", nullptr},
        {"memory 3", nullptr},
        {"memory 300", nullptr},
        {"memory 2000000000", "tellusererror Not enough memory for a table of 2000000000 MB; the table stays at 256 MB"},
        {"memory 0", nullptr},
    };
    e.send("cores 3");
    e.send("sd 6");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.memory);
        e.send(s.memory);
        e.send("go");
        std::vector<std::string> others;
        const std::string move = readMove(e, 30000, nullptr, &others);
        ASSERT_FALSE(move.empty());
        EXPECT_TRUE(legalAfter(START, played, move)) << move;
        played.push_back(move);
        if (s.told) {
            ASSERT_EQ(others.size(), 1u);
            EXPECT_EQ(others[0], s.told);
        } else {
            EXPECT_TRUE(others.empty()) << others[0];
        }
    }
    e.send("quit");
    int status = -1;
    EXPECT_TRUE(e.waitExit(status, 5000));
    EXPECT_EQ(status, 0);
    // AddressSanitizer says that it refused; nothing else may come.
    std::string errors = e.stderrText();
    const size_t note = errors.find("WARNING: AddressSanitizer failed to allocate");
    if (note != std::string::npos) {
        const size_t from = errors.rfind('\n', note) + 1, to = errors.find('\n', note);
        errors.erase(from, to == std::string::npos ? std::string::npos : to + 1 - from);
    }
    EXPECT_TRUE(errors.empty()) << errors;
}
