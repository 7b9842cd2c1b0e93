#pragma once
// The number of legal moves, counted without writing the moves out.
#include "position/board.h"

// Exactly generateLegal(pos, side, list).count, the list's limit included.
int countLegalMoves(Position& pos, int side);
