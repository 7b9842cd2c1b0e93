#pragma once
// Attack, check and pin queries on the current position.
#include "position/board.h"

// Line classes, OR-able with a piece code without overlapping its three bits.
enum { LINE_RANK = 8, LINE_FILE = 16, LINE_DIAG = 32, LINE_ANTI = 64 };

// 1 when a piece of side ^ 1 (its king included) attacks square.
int isAttacked(Square square, int side);
// The pieces of side ^ 1, kings excluded, that attack square.
Bitboard attackersOf(Square square, int side);
// The pieces of side ^ 1 pinned to square by sliders of side; called as
// pinnedPieces(kingSquare[c], c ^ 1) for the pieces of c pinned to c's king.
Bitboard pinnedPieces(Square square, int side);
// Kind of line through two aligned squares.
inline int lineClass(Square a, Square b) {
    if (((a ^ b) & 0x38) == 0) return LINE_RANK;
    if (((a ^ b) & 7) == 0) return LINE_FILE;
    if ((a - b) % 9 == 0) return LINE_DIAG;
    return LINE_ANTI;
}
