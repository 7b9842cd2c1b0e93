#pragma once
// Move text in and out.
#include "position/board.h"

// The Move the text describes, 0 when it has the shape of a move but none fits, -1 when it
// is no move. With expected != 0 nothing is generated: expected or 0. A castling text has
// its first four bytes rewritten (Kg1, Kc8, ...).
int parseMove(char* text, int side, Move expected);
// Coordinate form, e.g. e2e4, a7a8q, no line end.
void printMove(Move m);
// Writes the same text into buf (at least 6 bytes); returns its length.
int formatMove(Move m, char* buf);
// The predicted move in parentheses when pondering, then pv row 0, each move followed by a blank.
void printPvLine();
