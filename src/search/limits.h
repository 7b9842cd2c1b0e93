#pragma once
// What all threads of a search share on purpose: its clock, budget and limits, set by the
// protocol that starts it and, during the search, by that protocol's input handler.
#include <cstdint>

#include "position/board.h"

extern uint64_t startTime;    // ms, when the search started
extern uint64_t timeBudget;   // ms of the engine's clock, hard limit
extern uint64_t timeFromMs;   // ms after startTime from which the time rules count: 0, or the ponder hit
extern int pondering;         // the running or next search has no time limit and plays no move:
                              // set while pondering and also while analysing
extern int nodeRate;          // "nps": nodes per second of the engine's clock; 0 = the wall clock
extern bool searchPollsInput; // false keeps the poll to the clock (the bench)

// A limit a protocol may set for its next searches; left at 0 it changes nothing.
extern uint64_t nodeLimit;        // stop once totalNodes() reaches it, tested at the poll
extern bool nodeLimitStopped;     // the search's stop came from nodeLimit

// The root move being searched and its number in the root's move loop (from 1), for the
// status line; the main thread writes them.
extern Move rootMove;
extern int rootMoveNumber;

// How a running search hands a waiting input line to the protocol: the front end reads and
// handles the line and returns the new stop value of the main thread. Each front end
// installs its own; with none installed the search leaves input alone.
using SearchInputHandler = int (*)();
extern SearchInputHandler searchInputHandler;
// Called at the main thread's poll, with the input, for a front end that reports on a long
// search as it goes; none by default.
using SearchProgressHandler = void (*)();
extern SearchProgressHandler searchProgressHandler;
