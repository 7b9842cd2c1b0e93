#pragma once
// Principal-variation alpha-beta search.
#include "search/quiesce.h"

extern Move pv[MAX_PLY][MAX_PLY]; // row p: best line from ply p, columns p.., ended by 0
extern int evalAtPly[GAME_PLIES]; // static estimate of the last node searched at each game ply
extern uint64_t nodes;
extern int stopSearch;            // 0 go on, 1 stop and play, -1 stop for the main loop, <= -2 a command code
extern uint64_t startTime;        // ms
extern uint64_t timeBudget;       // ms, hard limit
extern bool searchPollsInput;     // false keeps the poll to the clock (the bench)

// How a running search hands a waiting input line to the protocol: the front end reads and
// handles the line and returns the new stopSearch value. Each front end installs its own;
// with none installed the search leaves input alone.
using SearchInputHandler = int (*)();
extern SearchInputHandler searchInputHandler;

// Handles the lines waiting on input and, unless pondering, stops the search when its
// time budget is spent.
void pollInputAndClock();
int search(Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int nullOk, Move excluded);
// Null-move reduction bucket of a margin.
int marginBucket(int x);
