#pragma once
// The draw test of the search and the game, and the check of a remembered line's move.
#include "position/board.h"
#include "search/searchthread.h"

enum DrawKind { NO_DRAW = 0, DRAW_REPETITION = 1, DRAW_FIFTY = 2, DRAW_MATERIAL = 3 };

// The draw rule that holds for the position with key; repetition counts n earlier
// occurrences, or a single one at or after ply recentFrom (where the search began).
DrawKind isDraw(const Position& p, uint64_t key, int n, int recentFrom = GAME_PLIES);
// Whether m is a legal move of side in p.
bool isLegalMove(Position& p, int side, Move m);
// t.pv[0][i] when it is a legal move of side in p, else 0.
Move legalPvMove(Position& p, const SearchThread& t, int side, int i);
// The table's move for p with side to move, when the entry is this position's and the move
// is legal; else 0. What to expect next when the line ends here.
Move legalTableMove(Position& p, int side);
