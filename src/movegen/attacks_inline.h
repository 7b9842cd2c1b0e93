/*
 * Returns 1 at the first enemy piece found attacking the square, the king included, and 0 when
 * there is none. side is the defender, so the attackers are the pieces of side ^ 1.
 */
#pragma once
// Inline body of isAttacked, for the generators' inner loops.
#include "position/tables.h"

inline int squareAttacked(Square square, int side) {
    const Bitboard enemy = pos.colourBoard[side ^ 1];
    const Bitboard occ = pos.occupied;
    if (pawnAttacks[side][0][square] & pos.pieceBoard[PAWN] & enemy) return 1;
    if (knightAttacks[square] & pos.pieceBoard[KNIGHT] & enemy) return 1;
    if (kingAttacks[square] & pos.pieceBoard[KING] & enemy) return 1;
    if (rookAttacks(square, occ) & (pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN]) & enemy) return 1;
    if (bishopAttacks(square, occ) & (pos.pieceBoard[BISHOP] | pos.pieceBoard[QUEEN]) & enemy) return 1;
    return 0;
}
