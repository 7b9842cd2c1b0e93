#pragma once
// A search's clock, budget and limits: one object that the root driver takes (beginSearch)
// and the main thread's poll reads. The protocols share one on purpose, which they set
// before a search and their input handlers change during it; a driver of its own (the
// bench, datagen) hands over one of its own and leaves the protocols' alone.
#include <cstdint>

#include "position/board.h"

struct SearchLimits {
    uint64_t startTime = 0;        // ms, when the search started
    uint64_t timeBudget = 0;       // ms of the engine's clock, hard limit
    uint64_t timeFromMs = 0;       // ms after startTime from which the time rules count: 0, or the ponder hit
    int pondering = 0;             // the running or next search has no time limit and plays no move:
                                   // set while pondering and also while analysing
    int nodeRate = 0;              // "nps": nodes per second of the engine's clock; 0 = the wall clock
    bool pollsInput = true;        // false keeps the poll to the clock (the bench)
    uint64_t nodeLimit = 0;        // stop once totalNodes() reaches it, tested at the poll; 0 = none
    bool nodeLimitStopped = false; // the search's stop came from nodeLimit
};

// The protocols' limits, and the names by which the protocols know its fields.
extern SearchLimits protocolLimits;
extern uint64_t& startTime;
extern uint64_t& timeBudget;
extern uint64_t& timeFromMs;
extern int& pondering;
extern int& nodeRate;
extern bool& searchPollsInput;
extern uint64_t& nodeLimit; // a limit a protocol may set for its next searches
extern bool& nodeLimitStopped;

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
