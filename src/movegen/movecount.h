#pragma once
// The number of legal moves, counted without writing the moves out.
#include "position/board.h"

// Exactly generateLegal(side, list).count, the list's limit included, for the current position.
int countLegalMoves(int side);
