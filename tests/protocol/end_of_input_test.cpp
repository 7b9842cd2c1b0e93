// The end of input in every state a session can be in, with one search thread and with four:
// the program ends, with status 0, within a second of the point its rules allow (plus what a
// plain "quit" takes on this machine). A search
// for the engine's own move (CECP) still plays and announces its move, and nothing starts
// after it: no pondering, no new search. Everything else ends when the input does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "protocol/think_session.h"

namespace {

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Where the allowed end lies: at the end of input itself, after the engine's move, or after
// the last line of the perft count.
enum class End { INPUT, MOVE, PERFT };

struct Case {
    const char* name;
    std::vector<std::string> args; // "THREADS" becomes the thread count
    std::vector<std::string> sent; // "THREADS" in a line becomes the thread count
    const char* ready;             // the line (prefix) to wait for before the input ends; "" for a
                                   // CECP thinking line, nullptr for none
    std::string last;              // bytes sent right before the end (no line end added)
    End end;
};

std::string withThreads(const std::string& s, int threads) {
    const size_t at = s.find("THREADS");
    return at == std::string::npos ? s : s.substr(0, at) + std::to_string(threads) + s.substr(at + 7);
}

long msSince(std::chrono::steady_clock::time_point t) {
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now() - t).count());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// The second the rules allow, plus what ending takes on this machine anyway: the time from
// "quit" to the exit, the longest of a few. A sanitizer's teardown of a large table takes
// seconds of its own on a loaded machine; what this test looks for is an engine that keeps
// running (pondering, analysing, waiting) after the end.
int allowedMs() {
    long quitMs = 0;
    for (int i = 0; i < 3; i++) {
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        e.send("ping 1");
        if (!e.readUntil("pong 1", 10000)) continue;
        const auto t = std::chrono::steady_clock::now();
        e.send("quit");
        int status;
        e.waitExit(status, 30000);
        quitMs = std::max(quitMs, msSince(t));
    }
    return int(quitMs) + (SANITIZED ? 5000 : 1000);
}

void expectEveryStateEndsWithinASecond(int threads) {
    const int allowed = allowedMs();
    const Case cases[] = {
        // CECP
        {"idle", {}, {"protover 2", "cores THREADS"}, "feature ", "", End::INPUT},
        // The move comes with the end: the engine would answer it, but nobody is left to read it.
        {"idle, an unterminated last move", {}, {"protover 2", "cores THREADS"}, "feature ", "e2e4", End::INPUT},
        {"own search", {}, {"cores THREADS", "easy", "st 2", "go"}, "", "", End::MOVE},
        {"own search, pondering on", {}, {"cores THREADS", "hard", "st 2", "go"}, "", "", End::MOVE},
        {"own search, pondering on, a ping last", {}, {"cores THREADS", "hard", "st 2", "go"}, "", "ping 4\n",
         End::MOVE},
        {"analysis", {}, {"cores THREADS", "analyze"}, "", "", End::INPUT},
        {"analysis, a ping last", {}, {"cores THREADS", "analyze"}, "", "ping 5\n", End::INPUT},
        {"analysis, an unterminated last line", {}, {"cores THREADS", "analyze"}, "", "bk", End::INPUT},
        {"analysis, a CR last", {}, {"cores THREADS", "analyze"}, "", "bk\r", End::INPUT},
        // The line stops the search for its move; the move is played, and no pondering follows.
        {"own search, pondering on, an unterminated line after the move", {},
         {"protover 2", "cores THREADS", "hard", "new", "st 0.2"}, "feature done", "e2e4\nxyz", End::MOVE},
        {"own search, pondering on, a ping ending in CR", {}, {"cores THREADS", "hard", "st 2", "go"}, "",
         "ping 4\r", End::MOVE},
        {"CR-only lines, own search", {}, {}, nullptr, "xboard\rprotover 2\rcores THREADS\rhard\rst 0.2\rgo\r",
         End::MOVE},
        // A setting as the unterminated last line waits for the move, which is still played.
        {"own search, an unterminated option last", {}, {"cores THREADS", "easy", "st 2", "go"}, "",
         "option MultiPV=2", End::MOVE},
        {"own search, an unterminated memory last", {}, {"cores THREADS", "hard", "st 2", "go"}, "", "memory 8",
         End::MOVE},
        {"own search, an unterminated egtpath last", {}, {"cores THREADS", "easy", "st 2", "go"}, "",
         "egtpath syzygy /no/such/folder", End::MOVE},
        {"perft", {}, {"sd 5", "perft"}, nullptr, "", End::PERFT},
        {"-sd run", {"-sd", "6", KIWIPETE, "THREADS"}, {}, nullptr, "", End::MOVE},
        {"-sd loop, own search", {"-sd", "6"}, {"cores THREADS", "hard", "go"}, nullptr, "", End::MOVE},
        // UCI: the end of input ends every search at once, without an answer, as "quit" does.
        {"uci idle", {}, {"uci", "setoption name Threads value THREADS", "isready"}, "readyok", "", End::INPUT},
        {"go wtime", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "go wtime 60000 btime 60000 winc 1000 binc 1000"}, "info depth", "", End::INPUT},
        {"go movestogo", {}, {"uci", "setoption name Threads value THREADS", "position startpos moves e2e4", "go wtime 60000 btime 60000 movestogo 3"}, "info depth", "", End::INPUT},
        {"go movetime", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "go movetime 30000"}, "info depth", "", End::INPUT},
        {"go depth", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "go depth 40"}, "info depth", "", End::INPUT},
        {"go nodes", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "go nodes 900000000"}, "info depth", "", End::INPUT},
        {"go mate", {}, {"uci", "setoption name Threads value THREADS", "position fen " + std::string(KIWIPETE), "go mate 12"}, "info depth", "", End::INPUT},
        {"go searchmoves", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "go searchmoves e2e4 d2d4"}, "info depth", "", End::INPUT},
        {"go", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "go"}, "info depth", "", End::INPUT},
        {"go infinite", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "go infinite"}, "info depth", "", End::INPUT},
        {"go infinite, an unterminated last line", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "go infinite"}, "info depth", "isready", End::INPUT},
        {"go ponder", {}, {"uci", "setoption name Threads value THREADS", "position startpos moves e2e4", "go ponder wtime 1000 btime 1000"}, "info depth", "", End::INPUT},
        // The "go" itself is the last line, without its line end or with a CR alone.
        {"go infinite, unterminated", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "isready"}, "readyok", "go infinite", End::INPUT},
        {"go infinite, a CR last", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "isready"}, "readyok", "go infinite\r", End::INPUT},
        {"go ponder, unterminated", {}, {"uci", "setoption name Threads value THREADS", "position startpos moves e2e4", "isready"}, "readyok", "go ponder wtime 1000 btime 1000", End::INPUT},
        {"go mate, unterminated", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "isready"}, "readyok", "go mate 40", End::INPUT},
        {"go depth 0, unterminated", {}, {"uci", "setoption name Threads value THREADS", "position startpos", "isready"}, "readyok", "go depth 0", End::INPUT},
        {"CR-only lines, go infinite", {}, {}, nullptr, "uci\rsetoption name Threads value THREADS\rposition startpos\rgo infinite\r", End::INPUT},
        {"go ponder, after the hit", {}, {"uci", "setoption name Threads value THREADS", "position startpos moves e2e4", "go ponder movetime 30000", "ponderhit"}, "info depth", "", End::INPUT},
    };
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            std::vector<std::string> args;
            for (const std::string& a : c.args) args.push_back(withThreads(a, threads));
            ScratchDir dir;
            EngineProcess e(args, dir.path());
            ASSERT_TRUE(e.started());
            for (const std::string& s : c.sent) e.send(withThreads(s, threads));
            if (c.ready && *c.ready) {
                ASSERT_TRUE(e.readUntil(c.ready, 30000, nullptr, true));
            } else if (c.ready) {
                ThinkingLine t;
                ASSERT_TRUE(readThinking(e, 30000, t));
            }
            e.sendRaw(withThreads(c.last, threads));
            e.closeStdin();
            auto point = std::chrono::steady_clock::now();
            std::vector<std::string> rest;
            bool moved = false, answered = false;
            if (c.end == End::MOVE) {
                moved = !readMove(e, 30000).empty();
                point = std::chrono::steady_clock::now();
            } else if (c.end == End::PERFT) {
                ASSERT_TRUE(e.readUntil("Depth: 5 ", 30000, nullptr, true));
                point = std::chrono::steady_clock::now();
            }
            int status = -1;
            EXPECT_TRUE(e.waitExit(status, allowed)) << "still running " << msSince(point) << " ms after the end";
            EXPECT_EQ(status, 0);
            for (const std::string& line : e.readAllStdout(100)) {
                moved = moved || line.rfind("move ", 0) == 0;
                answered = answered || line.rfind("bestmove", 0) == 0;
            }
            EXPECT_EQ(moved, c.end == End::MOVE);
            EXPECT_FALSE(answered);
            EXPECT_EQ(e.stderrText(), "");
        }
    }
}

} // namespace

TEST(ThreadsEndOfInput, EveryStateWithOneThread) { expectEveryStateEndsWithinASecond(1); }
TEST(ThreadsEndOfInput, EveryStateWithFourThreads) { expectEveryStateEndsWithinASecond(4); }
