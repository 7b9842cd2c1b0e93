#include "datagen/nodesearch.h"

#include "search/limits.h"
#include "search/multipv.h"
#include "search/root.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

uint64_t softLimit;
Move doneMove;
int doneScore;

// A cut-short iteration is never taken: its score may be a bound of one root move.
bool iterationDone(SearchThread& t, int, int score, uint64_t) {
    if (t.stop != 0) return true;
    doneMove = t.pv[0][0];
    doneScore = score;
    return totalNodes() >= softLimit;
}

} // namespace

bool searchByNodes(const Position& pos, uint64_t softNodes, uint64_t hardNodes, NodeSearchResult& r) {
    // Limits of its own: no input, no pondering, the wall clock, the hard node limit.
    SearchLimits limits;
    limits.pollsInput = false;
    limits.nodeLimit = hardNodes;
    softLimit = softNodes;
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
