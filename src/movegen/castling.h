#pragma once
// Castling under Chess960 rules, shared by the generator, the counter and the table's move
// check so that the three agree.
#include "position/board.h"

// The castle of right i (right bit - 6) for a side not in check, as a move, or 0 when it
// is not allowed: the right held, the king k and its rook in place, every square between
// them and their targets empty but for the two themselves, and no square of the king's way,
// its target included, attacked. Out of line: standard chess never calls it, and its body
// would only crowd the generators it is called from.
Move castle960(const Position& pos, int side, Square k, int i);
