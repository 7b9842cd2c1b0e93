#pragma once
// Quiescence search.
#include "position/board.h"
#include "search/score.h"
#include "search/searchthread.h"

// Captures (all evasions in check) until the position is quiet; fail-hard at beta.
int quiesce(SearchThread& t, Bitboard checkers, int side, int ply, int alpha, int beta);
