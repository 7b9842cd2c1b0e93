#pragma once
// Perft and divide.
#include "position/board.h"

// Leaves of the legal move tree depth plies deep; divide prints one line per root move.
// Depth 0 or below counts nothing.
uint64_t perft(Position& pos, int side, int depth, int divide);
// The same count whatever input arrives meanwhile.
uint64_t perftWhole(Position& pos, int side, int depth);
// The same count with every move of the last ply generated into a list, as the search does:
// the speed of the generators themselves.
uint64_t perftGenerated(Position& pos, int side, int depth);
// Prints "Depth: %d Nodes: %lld%c\n", '+' when input was already waiting.
void perftReport(Position& pos, int side, int depth);
