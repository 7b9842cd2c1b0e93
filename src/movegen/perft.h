#pragma once
// Perft and divide.
#include "position/board.h"

// Leaves of the legal move tree depth plies deep; divide prints one line per root move.
// Depth 0 or below counts nothing.
uint64_t perft(int side, int depth, int divide);
// Prints "Depth: %d Nodes: %lld%c\n", '+' when input was already waiting.
void perftReport(int side, int depth);
