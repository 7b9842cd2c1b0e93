#pragma once
// Quiescence search.
#include "position/board.h"
#include "search/score.h"

extern THREAD_STATE constinit uint64_t qnodes; // per search thread

// Captures (all evasions in check) until the position is quiet; fail-hard at beta.
int quiesce(Bitboard checkers, int side, int ply, int alpha, int beta);
