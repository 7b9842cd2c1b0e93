#include "search/threads.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "search/ordering.h"
#include "search/root.h"
#include "search/search.h"

int searchThreads = 1;

namespace {

// A helper deepens until it is stopped, or up to this depth (a position with next to
// nothing to search) and then waits for the stop.
constexpr int HELPER_LAST_DEPTH = 100;

// What a helper copies from the main thread when a search starts: the main thread's own
// board is deep in its tree by the time a helper reads.
struct RootState {
    Position board;
    int randomLevel;
    Move pvRow[MAX_PLY];
    Move rootMoves[MAX_MOVES];
    int rootMoveCount;
};
RootState root;

// A helper's node counts as the main thread may read them; one cache line each, so that
// the helpers' updates do not disturb one another.
struct alignas(64) HelperCounts {
    std::atomic<uint64_t> nodes{0};
    std::atomic<uint64_t> qnodes{0};
};
HelperCounts counts[MAX_SEARCH_THREADS - 1];
// Each helper's own state, made when the helper is started (never during a search).
SearchThread* helperState[MAX_SEARCH_THREADS - 1];

std::atomic<bool> helpersStop{false};

// The pool. Helper i (0-based) is search thread i + 1. A job is handed out by raising
// generation; each helper runs it once and the last one done wakes the main thread.
std::mutex poolMutex;
std::condition_variable wakeHelpers, helpersDone;
uint64_t generation = 0;
void (*job)(int, int) = nullptr;
int jobThreads = 1;  // search threads taking part in the job, the main one included
int busyHelpers = 0;
int helperLimit = 0; // helpers at or above this index end
std::thread helpers[MAX_SEARCH_THREADS - 1];
int helperCount = 0;  // helpers running (the main thread's view)

bool searching = false;  // between startHelpers and stopHelpers
int deferredThreads = 0; // a count set during a search, 0 when none

void helperMain(int index, uint64_t seen) {
    std::unique_lock<std::mutex> lock(poolMutex);
    for (;;) {
        wakeHelpers.wait(lock, [&] { return index >= helperLimit || generation != seen; });
        if (index >= helperLimit) return;
        seen = generation;
        void (*const run)(int, int) = job;
        const int threads = jobThreads;
        lock.unlock();
        run(index + 1, threads);
        lock.lock();
        if (--busyHelpers == 0) helpersDone.notify_all();
    }
}

// Hands the job to every helper; they start at once.
void dispatch(void (*run)(int, int)) {
    {
        std::lock_guard<std::mutex> lock(poolMutex);
        job = run;
        jobThreads = helperCount + 1;
        busyHelpers = helperCount;
        generation++;
    }
    wakeHelpers.notify_all();
}

void waitForHelpers() {
    std::unique_lock<std::mutex> lock(poolMutex);
    helpersDone.wait(lock, [] { return busyHelpers == 0; });
}

void publishCounts(const SearchThread& t) {
    HelperCounts& c = counts[t.index - 1];
    c.nodes.store(t.nodes, std::memory_order_relaxed);
    c.qnodes.store(t.qnodes, std::memory_order_relaxed);
}

// A helper's search: the main thread's root on its own board, with its own ordering tables.
// Odd helpers search one ply deeper at each step, so that the threads do not all wait for
// the same entries.
void helperSearch(int index, int) {
    SearchThread& t = *helperState[index - 1];
    t.randomLevel = root.randomLevel;
    std::memcpy(t.pv[0], root.pvRow, sizeof root.pvRow);
    std::memcpy(t.rootMoves, root.rootMoves, sizeof root.rootMoves);
    t.rootMoveCount = root.rootMoveCount;
    const Bitboard rootCheckers = resetForSearch(t, root.board);
    int score = 0;
    for (int d = 1 + (index & 1); d <= HELPER_LAST_DEPTH; d++) {
        if (helpersStop.load(std::memory_order_relaxed)) break;
        score = searchIteration(t, rootCheckers, d, score);
        if (t.stop != 0) break;
    }
    publishCounts(t);
}

// Starts or ends helpers until there are wanted of them; never during a job.
void resizePool(int wanted) {
    if (wanted < helperCount) {
        {
            std::lock_guard<std::mutex> lock(poolMutex);
            helperLimit = wanted;
        }
        wakeHelpers.notify_all();
        for (int i = wanted; i < helperCount; i++) helpers[i].join();
        helperCount = wanted;
    } else if (wanted > helperCount) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(poolMutex);
            helperLimit = wanted;
            seen = generation;
        }
        for (; helperCount < wanted; helperCount++) {
            if (!helperState[helperCount]) {
                helperState[helperCount] = new (std::nothrow) SearchThread{};
                if (!helperState[helperCount]) break; // no memory for its state: search with those there are
                helperState[helperCount]->index = helperCount + 1;
            }
            try {
                helpers[helperCount] = std::thread(helperMain, helperCount, seen);
            } catch (const std::system_error&) {
                break; // the system has no more threads to give: search with those there are
            }
        }
        if (helperCount < wanted) {
            std::lock_guard<std::mutex> lock(poolMutex);
            helperLimit = helperCount;
        }
    }
    searchThreads = helperCount + 1;
}

// Ends the helpers when the program ends; they wait parked, so they leave at once.
struct PoolEnd {
    ~PoolEnd() {
        if (searching) stopHelpers();
        resizePool(0);
    }
} poolEnd;

} // namespace

void setSearchThreads(int n) {
    if (n < 1) n = 1;
    if (n > MAX_SEARCH_THREADS) n = MAX_SEARCH_THREADS;
    if (searching) {
        deferredThreads = n;
        return;
    }
    resizePool(n - 1);
}

void startHelpers(const SearchThread& main) {
    if (searching) stopHelpers();
    searching = true;
    if (helperCount == 0) return;
    root.board = main.board;
    root.randomLevel = main.randomLevel;
    std::memcpy(root.pvRow, main.pv[0], sizeof root.pvRow);
    std::memcpy(root.rootMoves, main.rootMoves, sizeof root.rootMoves);
    root.rootMoveCount = main.rootMoveCount;
    for (int i = 0; i < helperCount; i++) {
        counts[i].nodes.store(0, std::memory_order_relaxed);
        counts[i].qnodes.store(0, std::memory_order_relaxed);
    }
    helpersStop.store(false, std::memory_order_relaxed);
    dispatch(helperSearch);
}

void stopHelpers() {
    if (!searching) return;
    if (helperCount > 0) {
        helpersStop.store(true, std::memory_order_relaxed);
        waitForHelpers();
    }
    searching = false;
    if (deferredThreads != 0) {
        const int n = deferredThreads;
        deferredThreads = 0;
        setSearchThreads(n);
    }
}

uint64_t totalNodes() {
    uint64_t sum = mainThread.nodes + mainThread.qnodes;
    for (int i = 0; i < helperCount; i++)
        sum += counts[i].nodes.load(std::memory_order_relaxed) + counts[i].qnodes.load(std::memory_order_relaxed);
    return sum;
}

uint64_t totalQNodes() {
    uint64_t sum = mainThread.qnodes;
    for (int i = 0; i < helperCount; i++) sum += counts[i].qnodes.load(std::memory_order_relaxed);
    return sum;
}

void helperPoll(SearchThread& t) {
    publishCounts(t);
    if (helpersStop.load(std::memory_order_relaxed)) t.stop = SEARCH_STOP_PLAY;
}

namespace {
// Only a search under the network's profile writes the larger tables.
void clearHistories(SearchThread& t) {
    clearOrdering(t);
    if (!t.netTablesUsed) return;
    clearContinuation(t);
    clearCorrection(t);
    t.netTablesUsed = false;
}
} // namespace

void clearSearchHistories() {
    clearHistories(mainThread);
    for (SearchThread* t : helperState)
        if (t) clearHistories(*t);
}

void runOnSearchThreads(void (*run)(int, int)) {
    if (searching || helperCount == 0) {
        run(0, 1);
        return;
    }
    dispatch(run);
    run(0, helperCount + 1);
    waitForHelpers();
}
