#pragma once
// Time use under the network's profile: a soft limit, at which no new iteration starts, and
// a hard one, at which the search stops. The soft limit stretches or shrinks with what the
// search has seen: the share of the root's nodes its best move took (a move that took most
// of them is rarely overturned), how many iterations in a row kept that move, and how far
// the score fell since the last iteration. The designed evaluation keeps its own rules
// (allocateTime, deepen).
#include <cstdint>

#include "position/board.h"
#include "search/params.h"

// Whether the network will evaluate the next search that plays a move, as beginNetSearch
// decides it.
bool networkTimeUse();

// Soft and hard limit in ms on a clock of clockMs (the overhead taken off) with incMs of
// increment a move and movesToGo moves to the next control (0: none given), neither past
// capMs, the most the clock allows.
void planNetTime(const SearchParams& prm, int64_t clockMs, int64_t incMs, int64_t movesToGo, int64_t capMs,
                 uint64_t& soft, uint64_t& hard);

// What the soft limit's scaling remembers from one iteration to the next.
struct TimeScaling {
    Move best = 0;      // the last iteration's best move
    int stable = 0;     // iterations in a row that kept it, beyond the first
    int score = 0;      // the last iteration's score
    bool scored = false;
};

// The soft limit after an iteration that chose best with score, bestNodes of rootNodes
// nodes at the root having gone to best since the search began; s takes in the iteration.
uint64_t scaledSoftLimit(const SearchParams& prm, TimeScaling& s, uint64_t soft, Move best, int score,
                         uint64_t bestNodes, uint64_t rootNodes);
