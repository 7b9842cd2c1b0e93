#pragma once
// The root driver that both protocols search with: the start of a search, the iterative
// deepening with its aspiration windows, the time and stop rules, and the helpers' start
// and stop. A protocol supplies what differs through RootLimits (how an iteration is
// shown) and searchInputHandler (how input is read during the search); what it does with
// the move is its own affair.
#include <cstdint>

#include "movegen/generate.h"
#include "search/searchthread.h"

// The iteration being searched and the number of legal moves at the root, for the status line.
extern int iterationDepth;
extern int rootMovesTotal;

struct RootLimits {
    int lastDepth = 1;       // the last iteration; the first is searched whatever this says
    uint64_t target = 0;     // ms of the engine's clock, counted from timeFromMs: no iteration starts
                             // past it, nor past half of it when the best move stays (not while pondering)
    bool fullDepth = false;  // every iteration up to lastDepth, whatever the mate and time rules say
    bool mateRule = true;    // the deepening ends once a mate lies within its depth (not while pondering)
    int randomLevel = 0;     // the random level of the search
    bool clockTarget = false; // target is a share of a clock, not a fixed move time: under the network's
                              // profile it is the soft limit that the time use scales
    // Called after every iteration, complete or cut short (t.stop != 0), with the engine's
    // clock in ms; true ends the deepening there. nullptr shows nothing.
    bool (*iterationDone)(SearchThread& t, int depth, int score, uint64_t ms) = nullptr;
};

// Hands limits to t for the search (the protocols' unless given) and starts their clock
// (startTime, with budget as the hard limit and timeFromMs 0), copies root into t and
// readies it (resetForSearch); legal gets the root's legal moves. Returns the checkers of
// the side to move. The limits stay t's until the next beginSearch.
Bitboard beginSearch(SearchThread& t, const Position& root, uint64_t budget, MoveList& legal,
                     SearchLimits& limits = protocolLimits);
// Deepens from the root that beginSearch and beginRootLines readied, with the helpers
// searching beside t, until the last depth, a stop, the node limit, a mate within reach or
// the time rules end it; each iteration searches the root's lines (searchRootLines).
// Returns line 1's score of the last iteration.
int deepen(SearchThread& t, Bitboard rootCheckers, const RootLimits& limits);
// One iteration of depth d at the root with the aspiration windows around the last score
// (t's own last result when the endgame tables' outcome is shown in its place).
int searchIteration(SearchThread& t, Bitboard rootCheckers, int d, int lastScore);
// The deepest ply a full-width node reached in t's last iteration, as the selective depth;
// the quiescence search below it is not counted, and it is never shown below the depth.
int selectiveDepth(const SearchThread& t, int depth);
// Converts a search score to the score shown in thinking lines (mates as 100000 + moves).
int shownScore(int score);
