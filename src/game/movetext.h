#pragma once
// Move text in and out.
#include "position/board.h"
#include "position/notation.h"

// The Move the text describes, 0 when it has the shape of a move but none fits, -1 when it
// is no move, for side in pos. With expected != 0 nothing is generated: expected or 0. A castling text has
// its first four bytes rewritten (Kg1, Kc8, ...), except under Chess960 rules, where it names the
// castle on that side and a king's move onto its own rook (e1h1) is the castle too.
int parseMove(Position& pos, char* text, int side, Move expected);
// m as CECP writes it: a Chess960 castle as O-O or O-O-O, any other move in coordinates.
// buf holds at least 8 bytes; returns the length.
int formatGameMove(Move m, char* buf);
// The predicted move in parentheses when pondering, then line (ended by 0; the main search
// thread's pv row 0 when none is given), each move followed by a blank.
void printPvLine();
void printPvLine(const Move* line);
