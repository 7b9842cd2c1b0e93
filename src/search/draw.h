#pragma once
// The draw test of the search and the game, and the check of a remembered line's move.
#include "position/board.h"

// 0 no draw, 1 repetition (n earlier occurrences), 2 fifty-move rule, 3 insufficient material.
int isDraw(uint64_t key, int n);
// pv[0][i] when it is a legal move of side in the current position, else 0.
Move legalPvMove(int side, int i);
