#pragma once
// Making and unmaking moves on the one global position.
#include "position/board.h"

// Applies m for side (sign +1) or takes it back (sign -1); the two are exact inverses
// for the boards, kingSquare, hashKey and the material counters.
void doMove(Move m, int side, int sign);
// Pushes the undo entry, clears the en-passant square, advances the counters, plays m (0 = null move).
void makeMove(Move m, int side);
// Inverse of makeMove; the caller passes the move it made.
void unmakeMove(Move m, int side);
// Undoes the last game move (flips sideToMove, shifts pv row 0); nothing below setupPly.
void takeBack();
