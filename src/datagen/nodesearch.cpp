#include "datagen/nodesearch.h"

#include <algorithm>

#include "search/limits.h"
#include "search/multipv.h"
#include "search/root.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

constexpr uint64_t PREDICTED_GROWTH = 4;

uint64_t softLimit;
bool predictNext;
uint64_t lastDone; // the nodes spent when the previous iteration completed
Move doneMove;
int doneScore;

// A cut-short iteration is never taken: its score may be a bound of one root move.
bool iterationDone(SearchThread& t, int, int score, uint64_t) {
    if (t.stop != 0) return true;
    doneMove = t.pv[0][0];
    doneScore = score;
    const uint64_t spent = totalNodes();
    if (spent >= softLimit) return true;
    // The next iteration is taken to grow the total by the factor the last one did, at most
    // PREDICTED_GROWTH; it is not started when it would end further past the budget than
    // the search now stands short of it, so that the nodes spent centre on the budget
    // instead of the budget being a floor. The cap keeps one sudden jump between two
    // shallow iterations from ending the search far below the budget.
    const uint64_t before = lastDone;
    lastDone = spent;
    if (!predictNext || before == 0) return false;
    const uint64_t next = std::min(spent * spent / before, PREDICTED_GROWTH * spent);
    return next + spent > 2 * softLimit;
}

} // namespace

bool searchByNodes(const Position& pos, uint64_t softNodes, uint64_t hardNodes, NodeSearchResult& r, bool predict) {
    // Limits of its own: no input, no pondering, the wall clock, the hard node limit.
    SearchLimits limits;
    limits.pollsInput = false;
    limits.nodeLimit = hardNodes;
    softLimit = softNodes;
    predictNext = predict;
    lastDone = 0;
    doneMove = 0;
    doneScore = 0;

    SearchThread& t = mainThread;
    t.pv[0][0] = 0;
    MoveList legal;
    r.checkers = beginSearch(t, pos, ~uint64_t(0) >> 1, legal, limits);
    bool found = false;
    if (legal.count > 0 && beginRootLines(t, nullptr, 0, false) > 0) {
        RootLimits rootLimits;
        rootLimits.lastDepth = MAX_PLY - 8;
        rootLimits.target = ~uint64_t(0) >> 1;
        rootLimits.iterationDone = iterationDone;
        deepen(t, r.checkers, rootLimits);
        // Depth 1 always completes unless the hard limit is tiny; the first legal move then.
        r.move = doneMove != 0 ? doneMove : (t.pv[0][0] != 0 ? t.pv[0][0] : legal.move[0]);
        r.score = doneScore;
        found = true;
    } else {
        r.move = 0;
        r.score = 0;
    }
    r.nodes = totalNodes();

    t.limits = &protocolLimits; // for whatever searches next
    return found;
}
