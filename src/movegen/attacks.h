#pragma once
// Attack, check and pin queries on a position.
#include "position/board.h"
#include "position/tables.h"

// Line classes, OR-able with a piece code without overlapping its three bits.
enum { LINE_RANK = 8, LINE_FILE = 16, LINE_DIAG = 32, LINE_ANTI = 64 };

// 1 when a piece of defender's opponent (its king included) attacks square, the sliders
// seeing through the occupancy occ (a castle tests its squares with king and rook lifted).
inline int isAttackedThrough(const Board& pos, Square square, int defender, Bitboard occ) {
    const Bitboard enemy = pos.colourBoard[defender ^ 1];
    if (pawnAttacks[defender][0][square] & pos.pieceBoard[PAWN] & enemy) return 1;
    if (knightAttacks[square] & pos.pieceBoard[KNIGHT] & enemy) return 1;
    if (kingAttacks[square] & pos.pieceBoard[KING] & enemy) return 1;
    if (rookAttacks(square, occ) & (pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN]) & enemy) return 1;
    if (bishopAttacks(square, occ) & (pos.pieceBoard[BISHOP] | pos.pieceBoard[QUEEN]) & enemy) return 1;
    return 0;
}
// The same on the board as it stands; inline for the generators' inner loops.
inline int isAttacked(const Board& pos, Square square, int defender) {
    return isAttackedThrough(pos, square, defender, pos.occupied);
}
// The pieces of defender's opponent, kings excluded, that attack square.
Bitboard attackersOf(const Board& pos, Square square, int defender);
// The pieces of attacker's opponent pinned to square by sliders of attacker; called as
// pinnedPieces(pos, kingSquare[c], c ^ 1) for the pieces of c pinned to c's king.
Bitboard pinnedPieces(const Board& pos, Square square, int attacker);
// Kind of line through two aligned squares.
inline int lineClass(Square a, Square b) {
    if (((a ^ b) & 0x38) == 0) return LINE_RANK;
    if (((a ^ b) & 7) == 0) return LINE_FILE;
    if ((a - b) % 9 == 0) return LINE_DIAG;
    return LINE_ANTI;
}
