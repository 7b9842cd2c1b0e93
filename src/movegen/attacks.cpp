/*
 * Finds attackers and pins by looking outward from the square: a piece standing there reaches the
 * squares from which its like would hit it.
 */
#include "movegen/attacks.h"

Bitboard attackersOf(const Board& pos, Square square, int defender) {
    const Bitboard occ = pos.occupied;
    return ((pawnAttacks[defender][0][square] & pos.pieceBoard[PAWN]) | (knightAttacks[square] & pos.pieceBoard[KNIGHT]) |
            (rookAttacks(square, occ) & (pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN])) |
            (bishopAttacks(square, occ) & (pos.pieceBoard[BISHOP] | pos.pieceBoard[QUEEN]))) &
           pos.colourBoard[defender ^ 1];
}

// A piece is pinned when the king and an enemy slider beyond it both see it: with king e1, own
// rook e2 and enemy rook e8, both reach e2. A second piece on e5 would stop the slider there, and
// nothing is pinned.
Bitboard pinnedPieces(const Board& pos, Square s, int attacker) {
    const Bitboard own = pos.colourBoard[attacker ^ 1], enemy = pos.colourBoard[attacker];
    const Bitboard occ = pos.occupied;
    Bitboard result = 0;
    Bitboard c = (rankXray(s, occ) | fileXray(s, occ)) & (pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN]) & enemy;
    if (c) {
        const Bitboard a = rookAttacks(s, occ) & own;
        while (c) result |= a & rookAttacks(popLowest(c), occ);
    }
    c = (diagXray(s, occ) | antiXray(s, occ)) & (pos.pieceBoard[BISHOP] | pos.pieceBoard[QUEEN]) & enemy;
    if (c) {
        const Bitboard a = bishopAttacks(s, occ) & own;
        while (c) result |= a & bishopAttacks(popLowest(c), occ);
    }
    return result;
}
