#pragma once
// Static exchange evaluation.
#include "position/board.h"

// Material the mover of m gains on m's destination when both sides keep capturing there
// with their least valuable piece; leaves occupied as it found it.
int staticExchange(Position& pos, Move m);
