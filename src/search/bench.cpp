/*
 * Searches a fixed list of positions to a fixed depth and prints a score, move and node count for
 * each, then the node total and speed. Each position goes through the same sequence: set up the
 * board, clear what earlier searches learned, begin the search, choose the root lines, deepen. The
 * evaluation switch, the thread count and the main thread's limits are shared with the rest of the
 * program, so they are put back once the list is done.
 */
#include "search/bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "eval/nnue.h"
#include "position/fen.h"
#include "position/notation.h"
#include "search/multipv.h"
#include "search/root.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

constexpr int DEFAULT_DEPTH = 13;

// Openings, middlegames, tactics and endgames; the total node count over this list at a
// given depth is the engine's signature.
constexpr const char* BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    "rnbqkbnr/ppp2ppp/4p3/3pP3/3P4/8/PPP2PPP/RNBQKBNR b KQkq - 0 3",
    "rnbqk1nr/pppp1ppp/8/4p3/1b1P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n2n2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 11",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPP1Q1PP/2KR3R w - - 0 13",
    "3r1rk1/pp3ppp/2n1bq2/2b1p3/4P3/2NB1N2/PPQ2PPP/R4RK1 w - - 0 14",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "2r3k1/pp3ppp/8/3q4/8/1P3Q2/P4PPP/5RK1 b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/pp3k2/2p1p1p1/3p3p/3P3P/2P1P1P1/PP3K2/8 w - - 0 1",
    "8/8/4k3/8/2R2P2/8/5K2/3r4 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "8/8/8/8/5kp1/P7/8/1K1N4 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/3k4/8/8/8/8/4K2Q w - - 0 1",
    "8/8/8/8/8/2k5/8/KBN5 w - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
};

} // namespace

int runBench(int depth, int threads, bool net, const char* netFile) {
    if (net) {
        char reason[256];
        // A named file is loaded here, while without one only netReady is tested. This comes
        // before the switch and the thread count change, so the early return has neither to
        // restore. reason is read only when netFile is set, as it is otherwise unfilled.
        if (netFile ? !loadNetworkFile(netFile, reason, sizeof reason) : !netReady) {
            printf("bench: the network %s is refused: %s\n", netFile ? netFile : "<embedded>",
                   netFile ? reason : "it did not load");
            return 1;
        }
    }
    const bool oldNet = nnueEnabled;
    nnueEnabled = net;
    // Zero or a negative depth selects the default of 13, and a depth of 100 becomes 64.
    if (depth <= 0) depth = DEFAULT_DEPTH;
    if (depth > 64) depth = 64;
    const int oldThreads = searchThreads;
    setSearchThreads(threads);
    // Limits of the bench's own: no input, no pondering, no node limit, the wall clock.
    SearchLimits benchLimits;
    benchLimits.pollsInput = false;
    RootLimits limits;
    limits.lastDepth = depth;
    limits.fullDepth = true;
    // Being static also keeps its per-ply arrays off the call stack, but all calls share it, so
    // two must not overlap.
    static Position board; // the positions are the bench's own: the game stays as it was

    // Only the searches are timed: the table is cleared between positions outside the clock,
    // and once before the first, so that no search pays for the first touch of its pages.
    markHashUsed();
    clearHashTable();
    uint64_t total = 0;
    std::chrono::steady_clock::duration searchTime{};
    int index = 0;
    for (const char* fen : BENCH_POSITIONS) {
        // Counted before the set-up, so a refused position keeps its number in the list and only
        // its nodes are absent from the total.
        index++;
        if (!setupPosition(board, fen)) {
            printf("%2d  refused position %s\n", index, fen);
            continue;
        }
        // Table and histories are emptied for each position, so that its node count does not
        // depend on the positions searched before it.
        clearHashTable();
        clearSearchHistories();
        SearchThread& t = mainThread;
        // Without this, a search that leaves no line would print the previous position's move
        // instead of "none".
        t.pv[0][0] = 0;
        MoveList legal;
        const Bitboard rootCheckers = beginSearch(t, board, ~uint64_t(0) >> 1, legal, benchLimits);
        // Must follow beginSearch, since it generates the root moves from t.board. No moves are
        // listed and exclusions are ignored.
        beginRootLines(t, nullptr, 0, false);
        const auto searchStart = std::chrono::steady_clock::now();
        const int score = deepen(t, rootCheckers, limits);
        searchTime += std::chrono::steady_clock::now() - searchStart;
        const uint64_t n = totalNodes();
        total += n;
        char move[8] = "none";
        if (t.pv[0][0] != 0) formatMove(t.pv[0][0], move);
        printf("%2d %6d %-6s %11llu  %s\n", index, shownScore(score), move, (unsigned long long)n, fen);
    }
    // At least one microsecond, so the division below cannot be by zero. For example, 3000000
    // nodes in 2000000 microseconds give 1500000 nps.
    const auto us = std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::microseconds>(searchTime).count());
    printf("%llu nodes %llu nps\n", (unsigned long long)total, (unsigned long long)(total * 1000000.0 / double(us)));
    fflush(stdout);

    // benchLimits ends with this call, so the main thread must not be left pointing at it.
    mainThread.limits = &protocolLimits; // for whatever searches next
    nnueEnabled = oldNet;
    setSearchThreads(oldThreads);
    return 0;
}
