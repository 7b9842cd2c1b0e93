#pragma once
// Principal-variation alpha-beta search.
#include "search/quiesce.h"

// Why the search stops: SEARCH_STOP_PLAY plays the best move so far, SEARCH_STOP_FOR_LINE
// leaves the waiting line to the protocol loop.
enum SearchStop { SEARCH_GO_ON = 0, SEARCH_STOP_PLAY = 1, SEARCH_STOP_FOR_LINE = -1 };
// Stop values at or below this carry a protocol's code back to its loop.
inline constexpr int SEARCH_STOP_CODES = -2;

// Each search thread has its own line, estimates, counter and stop; the main thread's are
// the ones the protocols see.
extern THREAD_STATE constinit Move pv[MAX_PLY][MAX_PLY]; // row p: best line from ply p, columns p.., ended by 0
extern THREAD_STATE constinit int evalAtPly[GAME_PLIES]; // static estimate of the last node searched at each game ply
extern THREAD_STATE constinit uint64_t nodes;
extern THREAD_STATE constinit int stopSearch; // a SearchStop value, or a protocol's own code (<= -2) handed back to its loop
// The main thread's alone:
extern uint64_t startTime;        // ms
extern uint64_t timeBudget;       // ms, hard limit
extern bool searchPollsInput;     // false keeps the poll to the clock (the bench)
extern Move rootMove;             // the root move being searched, for the status line
extern int rootMoveNumber;        // its number in the root's move loop, from 1

// Limits a protocol may set for its next searches; left at 0 they change nothing.
extern uint64_t nodeLimit;        // stop once totalNodes() reaches it, tested at the poll
extern bool nodeLimitStopped;     // the search's stop came from nodeLimit
// The only moves the root may search, when rootMoveCount > 0. Each thread has its own: the
// main thread changes them from line to line, helpers copy them when a search starts.
extern THREAD_STATE constinit Move rootMoves[MAX_MOVES];
extern THREAD_STATE constinit int rootMoveCount;

// When the endgame tables hold the root, keeps rootMoves to the moves that keep the best
// outcome (within the moves listed already), the best ranked first in the line;
// beginRootLines calls it before every deepening. tablebaseRootResult is that outcome
// (a TablebaseResult), -1 when the tables were not used.
void limitRootToTablebase();
extern int tablebaseRootResult;
// The score a root driver shows for a search score: with the tables' outcome known at the
// root, a score short of a mate is the outcome's.
int tablebaseRootScore(int score);

// How a running search hands a waiting input line to the protocol: the front end reads and
// handles the line and returns the new stopSearch value. Each front end installs its own;
// with none installed the search leaves input alone.
using SearchInputHandler = int (*)();
extern SearchInputHandler searchInputHandler;
// Called at the main thread's poll, with the input, for a front end that reports on a long
// search as it goes; none by default.
using SearchProgressHandler = void (*)();
extern SearchProgressHandler searchProgressHandler;

// The engine's clock since startTime in ms: the wall clock, or with a node rate ("nps") the
// nodes searched at that rate.
uint64_t elapsedMs();
// Handles the lines waiting on input and, unless pondering, stops the search when its
// time budget is spent.
void pollInputAndClock();
// Readies this thread for a search from the current position: clears the ordering tables,
// the node counters and the stop. Returns the checkers of the side to move, the root's.
Bitboard resetForSearch();
int search(Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int nullOk, Move excluded);
// Null-move reduction bucket of a margin.
int marginBucket(int x);
