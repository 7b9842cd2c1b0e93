#include "search/root.h"

#include <climits>
#include <cstring>

#include "movegen/attacks.h"
#include "search/multipv.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timeman.h"
#include "system/platform.h"

int iterationDepth;
int rootMovesTotal;

namespace {

// Aspiration: from the profile's aspirationDepth on, an iteration starts with a window of
// aspirationWindow either side of the last score and widens the failing side by a step
// that starts at aspirationStep and grows by two thirds each time; a bound past
// ASPIRATION_LIMIT opens to the mate bound.
constexpr int ASPIRATION_LIMIT = 1960;

// No search node writes this into evalAtPly: it marks the entries no node has reached.
constexpr int UNREACHED = INT_MIN;

// Marks evalAtPly above the root as unreached. Every full-width node past its table probe
// writes its entry, and a node reads only the entries of its own line, which that line has
// written in this iteration, so the marks change nothing in the search.
void markUnreached(SearchThread& t) {
    const int rootPly = gamePly(t.board);
    for (int i = 1; i < MAX_PLY; i++) t.evalAtPly[(rootPly + i) & PLY_MASK] = UNREACHED;
}

} // namespace

int shownScore(int score) {
    // Plies to moves, rounded up: MATE - score plies is a mate in (MATE - score + 1) / 2.
    if (score >= MATE_SHOWN_BOUND) return (2 * MATE_SHOWN_BASE + MATE + 1 - score) / 2;
    if (score <= -MATE_SHOWN_BOUND) return -((score + 2 * MATE_SHOWN_BASE + MATE) / 2);
    return score;
}

int selectiveDepth(const SearchThread& t, int depth) {
    const int rootPly = gamePly(t.board);
    int deepest = 0;
    for (int i = MAX_PLY - 1; i >= 1 && deepest == 0; i--)
        if (t.evalAtPly[(rootPly + i) & PLY_MASK] != UNREACHED) deepest = i;
    return deepest + 1 > depth ? deepest + 1 : depth;
}

int searchIteration(SearchThread& t, Bitboard rootCheckers, int d, int lastScore) {
    if (tablebaseRootResult >= 0) {
        if (d == 1) t.lastSearchScore = 0;
        lastScore = t.lastSearchScore;
    }
    const SearchParams& prm = *t.prm;
    int alpha = -MATE, beta = MATE;
    if (d >= prm.aspirationDepth) {
        alpha = lastScore - prm.aspirationWindow;
        beta = lastScore + prm.aspirationWindow;
    }
    int delta = prm.aspirationStep;
    for (;;) {
        if (alpha < -ASPIRATION_LIMIT) alpha = -MATE;
        if (beta > ASPIRATION_LIMIT) beta = MATE;
        int score = search(t, rootCheckers, t.board.sideToMove, d, 0, alpha, beta, 0, 0);
        if (t.stop != 0 || (alpha < score && score < beta)) {
            t.lastSearchScore = score;
            return tablebaseRootScore(score);
        }
        if (score >= beta) beta += delta;
        if (score <= alpha) {
            alpha -= delta;
            beta = (alpha + beta) / 2;
        }
        delta += 2 * delta / 3;
    }
}

Bitboard beginSearch(SearchThread& t, const Position& root, uint64_t budget, MoveList& legal, SearchLimits& limits) {
    t.limits = &limits;
    limits.timeBudget = budget;
    limits.timeFromMs = 0;
    limits.startTime = getTime();
    const Bitboard rootCheckers = resetForSearch(t, root);
    generateLegal(t.board, t.board.sideToMove, legal);
    rootMovesTotal = legal.count;
    iterationDepth = 0;
    std::memset(t.rootNodes, 0, sizeof t.rootNodes);
    return rootCheckers;
}

int deepen(SearchThread& t, Bitboard rootCheckers, const RootLimits& limits) {
    t.randomLevel = limits.randomLevel;
    int score = 0;
    startHelpers(t);
    const int lastDepth = limits.lastDepth > 1 ? limits.lastDepth : 1;
    const bool scaled = t.prm->net && limits.clockTarget;
    TimeScaling scaling;
    for (int d = 1; d <= lastDepth; d++) {
        iterationDepth = d;
        const Move prevBest = t.pv[0][0];
        markUnreached(t);
        score = searchRootLines(t, rootCheckers, d, score);
        const uint64_t ms = elapsedMs(t);
        const bool ended = limits.iterationDone && limits.iterationDone(t, d, score, ms);
        if (t.stop != 0) break;
        uint64_t soft = limits.target;
        if (scaled) {
            uint64_t all = 0;
            for (uint64_t n : t.rootNodes) all += n;
            const Move best = t.pv[0][0];
            soft = scaledSoftLimit(*t.prm, scaling, soft, best, score, t.rootNodes[best & 0xFFF], all);
        }
        if (limits.fullDepth) continue;
        const SearchLimits& l = *t.limits;
        if (l.nodeLimit != 0 && totalNodes() >= l.nodeLimit) break;
        if (ended) break;
        if (!l.pondering) {
            if (limits.mateRule && d >= MATE - score) break;
            // After a ponder hit the time counts from the hit.
            const uint64_t spent = ms - l.timeFromMs;
            if (scaled) {
                if (spent >= soft && d > 1) break;
            } else if (spent >= limits.target && d > 1 && (t.pv[0][0] == prevBest || spent > 2 * limits.target)) {
                break;
            }
        }
    }
    stopHelpers();
    return score;
}
