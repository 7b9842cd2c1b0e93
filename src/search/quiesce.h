#pragma once
// Quiescence search.
#include "position/board.h"
#include "search/score.h"

extern uint64_t qnodes;

// Captures (all evasions in check) until the position is quiet; fail-hard at beta.
int quiesce(Bitboard checkers, int side, int ply, int alpha, int beta);
