#pragma once
// En-passant checks shared by the generators and the leaf counter.
#include "position/board.h"
#include "position/tables.h"

// The en-passant square when a capture there is sound: on the rank the side captures onto,
// empty, with an enemy pawn behind it. A set-up position may name any square; an unsound
// one must never make a pawn capture remove something that is not that pawn.
inline Bitboard epTarget(const Position& pos, int side) {
    constexpr Bitboard RANK_3 = 0x0000000000FF0000ULL, RANK_6 = 0x0000FF0000000000ULL;
    const int ep = pos.stateFlags & 63;
    if (!ep) return 0;
    const Bitboard b = BIT[ep] & (side == WHITE ? RANK_6 : RANK_3) & ~pos.occupied;
    if (!b) return 0;
    if (!(pos.pieceBoard[PAWN] & pos.colourBoard[side ^ 1] & BIT[ep ^ 8])) return 0;
    return b;
}

// Whether the en-passant capture from f leaves the own king unattacked by sliders. It takes
// two pawns off one rank at once, which the pin set does not see.
inline bool epSafe(const Board& pos, int side, Square k, Square f, Square ep) {
    const Bitboard occ = (pos.occupied ^ BIT[f] ^ BIT[ep ^ 8]) | BIT[ep];
    const Bitboard enemy = pos.colourBoard[side ^ 1];
    return !(rookAttacks(k, occ) & (pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN]) & enemy) &&
           !(bishopAttacks(k, occ) & (pos.pieceBoard[BISHOP] | pos.pieceBoard[QUEEN]) & enemy);
}
