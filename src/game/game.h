#pragma once
// The game: the one position that the protocols play on. A search starts from a copy.
#include "position/board.h"

extern Position game; // written by the protocol loops (and their input handlers) alone
// Whether setupGame sets positions up under Chess960 rules: CECP's variant, reset by "new".
extern bool gameChess960;

// Sets the game up from the FEN text (as setupPosition); with clearHash the table is emptied
// too. False, changing nothing, for a refused position.
bool setupGame(const char* text, int clearHash);
// Takes back the last move of the game; the main thread's line moves down to start with it
// again. Nothing at the game's first ply or its set-up ply.
void takeBackMove();
// Time target and hard limit in ms for t centiseconds left, from the level settings and the
// game's ply.
void allocateTime(int64_t t, uint64_t& target, uint64_t& budget);
