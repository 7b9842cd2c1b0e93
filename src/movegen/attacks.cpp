#include "movegen/attacks.h"
#include "position/tables.h"

int isAttacked(Square square, int side) {
    const Bitboard enemy = pos.colourBoard[side ^ 1];
    const Bitboard occ = pos.occupied;
    if (pawnAttacks[side][0][square] & pos.pieceBoard[PAWN] & enemy) return 1;
    if (knightAttacks[square] & pos.pieceBoard[KNIGHT] & enemy) return 1;
    if (kingAttacks[square] & pos.pieceBoard[KING] & enemy) return 1;
    if (rookAttacks(square, occ) & (pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN]) & enemy) return 1;
    if (bishopAttacks(square, occ) & (pos.pieceBoard[BISHOP] | pos.pieceBoard[QUEEN]) & enemy) return 1;
    return 0;
}

Bitboard attackersOf(Square square, int side) {
    const Bitboard occ = pos.occupied;
    return ((pawnAttacks[side][0][square] & pos.pieceBoard[PAWN]) | (knightAttacks[square] & pos.pieceBoard[KNIGHT]) |
            (rookAttacks(square, occ) & (pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN])) |
            (bishopAttacks(square, occ) & (pos.pieceBoard[BISHOP] | pos.pieceBoard[QUEEN]))) &
           pos.colourBoard[side ^ 1];
}

Bitboard pinnedPieces(Square s, int p) {
    const Bitboard own = pos.colourBoard[p ^ 1], enemy = pos.colourBoard[p];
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
