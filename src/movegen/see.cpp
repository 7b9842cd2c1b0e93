// Static exchange evaluation on one square, without making moves.
#include "movegen/see.h"

#include <bit>

#include "position/tables.h"

int staticExchange(Position& pos, Move m) {
    const int t = moveTo(m);
    int s = moveSide(m);
    const Bitboard* pb = pos.pieceBoard;
    const Bitboard diagonal = pb[BISHOP] | pb[QUEEN];
    const Bitboard straight = pb[ROOK] | pb[QUEEN];

    // Pawns, knights and kings cannot be uncovered, so they are found once; sliders are
    // looked up again after every capture so that those behind come in.
    Bitboard attackers = (((pawnAttacks[WHITE][0][t] & pos.colourBoard[BLACK]) |
                           (pawnAttacks[BLACK][0][t] & pos.colourBoard[WHITE])) & pb[PAWN]) |
                         (knightAttacks[t] & pb[KNIGHT]) | (kingAttacks[t] & pb[KING]);

    // One entry per capture. Any set-up position has fewer than 64 pieces able to reach
    // one square, so the list cannot overflow whatever the FEN held.
    int gain[64];
    gain[0] = PIECE_VALUE[moveCaptured(m)];
    pos.occupied &= ~(Bitboard(1) << moveFrom(m));
    int n = 1;
    int onSquare = PIECE_VALUE[movePiece(m)];

    for (;;) {
        gain[n] = onSquare - gain[n - 1];
        s ^= 1;
        const Bitboard occ = pos.occupied;
        attackers = (attackers | (bishopAttacks(t, occ) & diagonal) | (rookAttacks(t, occ) & straight)) & occ;
        const Bitboard mine = attackers & pos.colourBoard[s];

        int kind = 0;
        Bitboard found = 0;
        static const int ORDER[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
        for (int k : ORDER) {
            found = mine & pb[k];
            if (found) {
                kind = k;
                break;
            }
        }
        if (kind) {
            pos.occupied &= ~(found & (0 - found));
            onSquare = PIECE_VALUE[kind];
            n++;
            if (onSquare < gain[n - 1]) break; // ahead even if the capturer is lost
            if (n >= 63) break;
            continue;
        }
        // The king may take last, when nothing defends the square any more.
        if ((mine & pb[KING]) && !(attackers & pos.colourBoard[s ^ 1])) n++;
        break;
    }

    for (int i = n - 1; i >= 1; i--)
        if (-gain[i] < gain[i - 1]) gain[i - 1] = -gain[i];

    pos.occupied = pos.colourBoard[WHITE] | pos.colourBoard[BLACK];
    return gain[0];
}
