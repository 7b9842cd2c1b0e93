#pragma once
// Principal-variation alpha-beta search.
#include "search/limits.h"
#include "search/quiesce.h"
#include "search/searchthread.h"

// Why the search stops: SEARCH_STOP_PLAY plays the best move so far, SEARCH_STOP_FOR_LINE
// leaves the waiting line to the protocol loop.
enum SearchStop { SEARCH_GO_ON = 0, SEARCH_STOP_PLAY = 1, SEARCH_STOP_FOR_LINE = -1 };
// Stop values at or below this carry a protocol's code back to its loop.
inline constexpr int SEARCH_STOP_CODES = -2;

// The engine's clock in ms since t's search started: the wall clock, or with a node rate
// ("nps") t's nodes at that rate; without t, the main thread's.
uint64_t elapsedMs(const SearchThread& t);
uint64_t elapsedMs();
// The main thread handles the lines waiting on input and, unless pondering, stops the
// search when its time budget is spent; a helper publishes its counts and takes the stop.
void pollInputAndClock(SearchThread& t);
// Readies t for a search from root: copies it in, clears the ordering tables, the node
// counters and the stop. Returns the checkers of the side to move, the root's.
Bitboard resetForSearch(SearchThread& t, const Position& root);
int search(SearchThread& t, Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int nullOk, Move excluded);
// When the endgame tables hold t's root, keeps t's rootMoves to the moves that keep the best
// outcome (within the moves listed already), the best ranked first in the line;
// beginRootLines calls it before every deepening. tablebaseRootResult is that outcome
// (a TablebaseResult), -1 when the tables were not used; the main thread sets it before
// the helpers start, and every thread reads it.
void limitRootToTablebase(SearchThread& t);
extern int tablebaseRootResult;
// The score a root driver shows for a search score: with the tables' outcome known at the
// root, a score short of a mate is the outcome's.
int tablebaseRootScore(int score);
// Null-move reduction bucket of a margin.
int marginBucket(int x);
