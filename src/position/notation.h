#pragma once
// Coordinate notation of a move, as every protocol and the perft output print it.
#include "position/board.h"

// Coordinate form, e.g. e2e4, a7a8q, no line end.
void printMove(Move m);
// Writes the same text into buf (at least 6 bytes); returns its length.
int formatMove(Move m, char* buf);
