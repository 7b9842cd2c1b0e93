// The searches of UCI "go": the same search as CECP, the game history it sees, and the
// limits and the input that end it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/game.h"
#include "protocol/legality.h"
#include "protocol/think_session.h"
#include "protocol/uci_session.h"

namespace {

// The CECP score of a thinking line in UCI's words.
std::string uciScore(int shown) {
    if (shown >= 100000) return "mate " + std::to_string(shown - 100000);
    if (shown <= -100000) return "mate -" + std::to_string(-shown - 100000);
    return "cp " + std::to_string(shown);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Lines read for ms milliseconds.
std::vector<std::string> linesFor(UciEngine& e, int ms) {
    std::vector<std::string> seen;
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        if (e.process().readLine(line, 20)) seen.push_back(line);
    return seen;
}

bool hasBestMove(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (l.rfind("bestmove", 0) == 0) return true;
    return false;
}

} // namespace

TEST(UciSearch, GoDepthIsTheSearchOfCecpSd) {
    // Each from a fresh program, so from an empty table; the last through a move list.
    struct Case { const char* fen; const char* moves; };
    const Case cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", ""},
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", ""},
        {"8/2k5/3p4/p2P1p2/P2P1P2/8/3K4/8 w - - 0 1", ""},
        {START, "e2e4 c7c5 g1f3 d7d6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ScratchDir dir;
        std::vector<ThinkingLine> cecp;
        std::string cecpMove;
        {
            EngineProcess e({}, dir.path());
            e.send("xboard");
            e.send("force");
            e.send(std::string("setboard ") + c.fen);
            std::string moves = c.moves;
            for (size_t p = 0; p < moves.size();) {
                size_t blank = moves.find(' ', p);
                if (blank == std::string::npos) blank = moves.size();
                e.send(moves.substr(p, blank - p));
                p = blank + 1;
            }
            e.send("sd 12");
            e.send("go");
            cecpMove = readMove(e, 60000, &cecp);
            e.send("quit");
        }
        UciEngine u(dir.path());
        ASSERT_TRUE(u.ready());
        u.send(std::string("position fen ") + c.fen + (c.moves[0] ? " moves " : "") + c.moves);
        u.send("go depth 12");
        std::vector<UciInfo> infos;
        EXPECT_EQ(u.readBestMove(&infos, nullptr, 60000), cecpMove);
        ASSERT_EQ(infos.size(), cecp.size());
        ASSERT_EQ(infos.size(), 12u);
        for (size_t i = 0; i < infos.size(); i++) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(infos[i].depth, cecp[i].depth);
            EXPECT_EQ(infos[i].score, uciScore(cecp[i].score));
            EXPECT_EQ(infos[i].nodes, cecp[i].nodes);
            EXPECT_EQ(infos[i].pv, cecp[i].moves);
        }
        EXPECT_EQ(u.quit(), 0);
    }
}

TEST(UciSearch, ARepetitionInTheMoveListIsADraw) {
    // A queen down, Black can go back to a position the list has seen: the search takes the
    // draw. Set up without the mainThread.history, the same position is lost.
    struct Case { const char* position; const char* score; const char* move; };
    const Case cases[] = {
        {"position fen 6k1/8/8/8/8/8/8/3Q2K1 w - - 0 1 moves g1h1 g8h8 h1g1 h8g8 g1h1", "cp 0", "g8h8"},
        {"position fen 6k1/8/8/8/8/8/8/3Q3K b - - 5 3", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        UciEngine u;
        ASSERT_TRUE(u.ready());
        u.send(c.position);
        u.send("go depth 6");
        std::vector<UciInfo> infos;
        const std::string best = u.readBestMove(&infos);
        ASSERT_FALSE(infos.empty());
        if (c.score) {
            EXPECT_EQ(infos.back().score, c.score);
            EXPECT_EQ(best, c.move);
        } else {
            EXPECT_NE(infos.back().score.rfind("cp -", 0), std::string::npos) << infos.back().score;
            EXPECT_LT(std::stoi(infos.back().score.substr(3)), -500);
        }
    }
}

TEST(UciSearch, LimitsEndTheSearchWithALegalMove) {
    struct Case { const char* go; unsigned long long minNodes; };
    const Case cases[] = {
        {"go wtime 2000 btime 2000", 0},
        {"go wtime 900 btime 900 winc 100 binc 100 movestogo 1", 0},
        {"go wtime -300 btime 60000", 0},     // flagged already: a move at once
        {"go nodes 30000", 30000},
        {"go nodes 1", 1},
        // A clock without White's time: White's time is up, and the move comes at once.
        {"go btime 500 movetime 300", 0},
        {"go winc 1000", 0},
        {"go btime 60000 binc 1000 movestogo 10", 0},
        // Limits that do not read leave none: the answer of a shallow search.
        {"go nodes -1", 0},
        {"go wtime abc", 0},
        {"go depth -3 mate -1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        UciEngine u;
        ASSERT_TRUE(u.ready());
        u.send("position startpos moves e2e4 e7e5");
        u.send(c.go);
        std::vector<UciInfo> infos;
        const std::string best = u.readBestMove(&infos, nullptr, 10000);
        EXPECT_TRUE(legalAfter(START, {"e2e4", "e7e5"}, best)) << best;
        ASSERT_FALSE(infos.empty());
        // The last line before the answer carries the count at the end.
        EXPECT_GE(infos.back().nodes, c.minNodes);
        if (c.minNodes > 0) {
            EXPECT_LT(infos.back().nodes, c.minNodes + 200000);
        }
        EXPECT_EQ(u.quit(), 0);
    }
}

TEST(UciSearch, SearchMovesRestrictTheRoot) {
    // Qxf7 mates; only the listed moves may be searched and played.
    UciEngine u;
    ASSERT_TRUE(u.ready());
    u.send("position fen r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
    for (const char* go : {"go depth 6 searchmoves h5e2 c4e2", "go movetime 200 searchmoves h5e2 c4e2"}) {
        SCOPED_TRACE(go);
        u.send(go);
        std::vector<UciInfo> infos;
        const std::string best = u.readBestMove(&infos);
        EXPECT_TRUE(best == "h5e2" || best == "c4e2") << best;
        for (const UciInfo& i : infos) EXPECT_TRUE(i.pv[0] == "h5e2" || i.pv[0] == "c4e2") << i.pv[0];
    }
    // Without the list, the table filled by the restricted searches does not hide the mate.
    u.send("go depth 3");
    EXPECT_EQ(u.readBestMove(), "h5f7");
    EXPECT_EQ(u.quit(), 0);
}

TEST(UciSearch, InfiniteAnswersOnlyAfterStopAndIsReadyDoesNotDisturbIt) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    u.send("position startpos");
    u.send("go infinite");
    EXPECT_FALSE(hasBestMove(linesFor(u, 300)));
    u.send("isready");
    std::vector<std::string> seen = u.readTo("readyok", 2000);
    EXPECT_EQ(seen.back(), "readyok");
    EXPECT_FALSE(hasBestMove(seen));
    EXPECT_FALSE(hasBestMove(linesFor(u, 200)));
    u.send("stop");
    std::vector<UciInfo> infos;
    const std::string best = u.readBestMove(&infos, nullptr, 2000);
    EXPECT_TRUE(legalAfter(START, {}, best)) << best;
    // A search that has finished its depth waits for "stop" too.
    u.send("position fen 8/8/8/8/8/8/8/K6k w - - 0 1");
    u.send("go infinite depth 3");
    EXPECT_FALSE(hasBestMove(linesFor(u, 300)));
    u.send("stop");
    EXPECT_TRUE(legalAfter("8/8/8/8/8/8/8/K6k w - - 0 1", {}, u.readBestMove(nullptr, nullptr, 2000)));
    EXPECT_EQ(u.quit(), 0);
}

TEST(UciSearch, PonderEndsWithPonderhitOrStop) {
    // "ponderhit" makes the ponder search a search on the clock of its "go"; "stop" ends it.
    for (const char* end : {"ponderhit", "stop"}) {
        SCOPED_TRACE(end);
        UciEngine u;
        ASSERT_TRUE(u.ready());
        u.send("position startpos moves e2e4 e7e5");
        u.send("go ponder wtime 1000 btime 1000");
        EXPECT_FALSE(hasBestMove(linesFor(u, 400)));
        u.send(end);
        const std::string best = u.readBestMove(nullptr, nullptr, 3000);
        EXPECT_TRUE(legalAfter(START, {"e2e4", "e7e5"}, best)) << best;
        EXPECT_EQ(u.quit(), 0);
    }
}

// A ponder search that ended by itself before "ponderhit" (its depth, or a mate found) sends
// its last line again with the answer, as interfaces drop what came while pondering; one
// that was still searching at the hit, or was stopped, sends nothing more.
TEST(UciSearch, PonderhitAfterTheEndRepeatsTheLastLine) {
    struct Case { const char* what; const char* fen; const char* go; const char* end; bool repeated; };
    const Case cases[] = {
        {"depth reached", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go ponder depth 4", "ponderhit", true},
        {"a mate: the deepening runs to its end", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go ponder wtime 5000 btime 5000", "ponderhit", true},
        {"stopped", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go ponder depth 4", "stop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UciEngine u;
        ASSERT_TRUE(u.ready());
        u.send(std::string("position fen ") + c.fen);
        u.send(c.go);
        std::vector<UciInfo> before;
        for (const std::string& l : linesFor(u, 500)) {
            UciInfo info;
            if (parseUciInfo(l, info)) before.push_back(info);
            EXPECT_EQ(l.rfind("bestmove", 0), std::string::npos) << l;
        }
        ASSERT_FALSE(before.empty());
        u.send(c.end);
        std::vector<UciInfo> after;
        const std::string best = u.readBestMove(&after, nullptr, 3000);
        ASSERT_FALSE(best.empty());
        ASSERT_EQ(after.size(), c.repeated ? 1u : 0u);
        if (c.repeated) {
            EXPECT_EQ(after[0].depth, before.back().depth);
            EXPECT_EQ(after[0].score, before.back().score);
            EXPECT_EQ(after[0].pv, before.back().pv);
            EXPECT_EQ(after[0].pv[0], best);
        }
        EXPECT_EQ(u.quit(), 0);
    }
}

TEST(UciSearch, TheBookAnswersWhenItMayAndTheSearchOtherwise) {
    ScratchDir dir;
    dir.write("zanbook.pgn", "[White \"Zandorth 5.10.5\"]\n[Black \"Other\"]\n[Result \"1-0\"]\n\n"
                             "1. d4 d5 2. c4 e6 1-0\n");
    struct Case { std::vector<std::string> sent; const char* move; bool searched; };
    const Case cases[] = {
        {{"position startpos", "go wtime 10000 btime 10000"}, "d2d4", false},
        {{"position startpos moves d2d4 d7d5", "go depth 4"}, "c2c4", false},
        {{"position startpos", "go infinite", "stop"}, nullptr, true}, // analysis: no book
        {{"setoption name OwnBook value false", "position startpos", "go depth 3"}, nullptr, true},
        {{"position startpos moves d2d4 g8f6", "go depth 3"}, nullptr, true}, // out of the book
        {{"setoption name UCI_Chess960 value true", "position startpos", "go depth 3"}, nullptr, true}, // its lines are standard chess
    };
    for (const Case& c : cases) {
        UciEngine u(dir.path());
        ASSERT_TRUE(u.ready());
        for (const std::string& s : c.sent) {
            if (s == "stop") sleepMs(100);
            u.send(s);
        }
        std::vector<UciInfo> infos;
        const std::string best = u.readBestMove(&infos);
        if (c.move) {
            EXPECT_EQ(best, c.move);
        }
        EXPECT_EQ(!infos.empty(), c.searched) << best;
        EXPECT_EQ(u.quit(), 0);
    }
}

TEST(UciSearch, QuitAndTheEndOfInputEndTheProgramAtOnce) {
    for (bool closeInput : {false, true}) {
        SCOPED_TRACE(closeInput ? "end of input" : "quit");
        UciEngine u;
        ASSERT_TRUE(u.ready());
        u.send("position startpos");
        u.send("go infinite");
        sleepMs(100);
        if (closeInput) u.process().closeStdin();
        else u.send("quit");
        int status = -1;
        ASSERT_TRUE(u.process().waitExit(status, 2000));
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(hasBestMove(u.process().readAllStdout(100)));
    }
}

TEST(UciSearch, ANewCommandWithoutStopEndsTheSearchFirst) {
    // An interface that sends the next position at once still gets one answer per "go", in
    // order, and the new command is carried out after the old search.
    UciEngine u;
    ASSERT_TRUE(u.ready());
    u.send("position startpos");
    u.send("go infinite");
    sleepMs(100);
    u.send("position fen 8/8/8/8/8/8/1r6/K6k w - - 0 1");
    u.send("go depth 2");
    EXPECT_TRUE(legalAfter(START, {}, u.readBestMove()));
    EXPECT_EQ(u.readBestMove(), "a1b2");
    EXPECT_EQ(u.quit(), 0);
}

TEST(UciSearch, AHashTooLargeForTheMachineKeepsTheTable) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    u.send("setoption name Hash value 65536");
    u.send("isready");
    const std::vector<std::string> seen = u.readTo("readyok");
    if (seen.size() == 1) GTEST_SKIP() << "this machine can allocate 64 GiB";
    EXPECT_EQ(seen[0], "info string Hash: 65536 MiB cannot be allocated; the table keeps its 128 MiB");
    u.send("position startpos moves e2e4");
    u.send("go depth 4");
    EXPECT_TRUE(legalAfter(START, {"e2e4"}, u.readBestMove()));
    EXPECT_EQ(u.quit(), 0);
}

namespace {

// The engine's resident memory in MiB, from /proc.
long residentMb(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb < 0 ? -1 : kb / 1024;
}

} // namespace

// The table's pages are the system's to supply before the first search, not during it: the
// whole table is resident once the engine has answered, at start-up, after a new size in
// either protocol, and after a new game.
TEST(UciSearch, TheTableIsResidentBeforeTheAnswer) {
    {
        UciEngine u;
        ASSERT_TRUE(u.ready());
        EXPECT_GE(residentMb(u.process().pid()), 128);
        u.send("setoption name Threads value 3");
        u.send("setoption name Hash value 300");
        u.send("ucinewgame");
        u.send("isready");
        u.readTo("readyok");
        EXPECT_GE(residentMb(u.process().pid()), 256);
        EXPECT_EQ(u.quit(), 0);
    }
    {
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        e.send("memory 300");
        e.send("new");
        e.send("ping 1");
        ASSERT_TRUE(e.readUntil("pong 1", 20000));
        EXPECT_GE(residentMb(e.pid()), 256);
        e.send("quit");
    }
}
