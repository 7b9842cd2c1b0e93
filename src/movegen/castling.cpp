#include "movegen/castling.h"

#include "movegen/attacks.h"
#include "position/tables.h"

namespace {

// The squares from a to b, both included, on one rank.
Bitboard rankSpan(Square a, Square b) {
    const Square lo = a < b ? a : b, hi = a < b ? b : a;
    return ((BIT[hi] << 1) - 1) & ~(BIT[lo] - 1);
}

} // namespace

Move castle960(const Position& pos, int side, Square k, int i) {
    if (!(pos.stateFlags & (64 << i))) return 0;
    const Square r = pos.castleRook[i];
    if (!(pos.pieceBoard[ROOK] & pos.colourBoard[side] & BIT[r]) || (k & 56) != (r & 56)) return 0;
    const int base = k & 56;
    const bool kingSide = r > k;
    const Square kt = base + (kingSide ? 6 : 2), rt = base + (kingSide ? 5 : 3);
    // The king and the rook are lifted off the board for the tests: a rook that shielded the
    // king's target along the rank (king c1 after b1-d1, an enemy rook on a1) no longer does.
    const Bitboard occ = pos.occupied ^ BIT[k] ^ BIT[r];
    if ((rankSpan(k, kt) | rankSpan(r, rt)) & occ) return 0;
    Bitboard way = rankSpan(k, kt);
    while (way)
        if (isAttackedThrough(pos, popLowest(way), side, occ)) return 0;
    return k | r << 6 | side << 12 | KING << 13 | MOVE_CASTLE;
}
