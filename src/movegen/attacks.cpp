#include "movegen/attacks.h"
#include "movegen/attacks_inline.h"

int isAttacked(Square square, int side) { return squareAttacked(square, side); }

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
