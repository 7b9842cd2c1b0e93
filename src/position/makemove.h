#pragma once
// Making and unmaking moves on a position.
#include "position/board.h"
#include "position/fen.h"
#include "position/tables.h"

// Applies m for side (sign +1) or takes it back (sign -1); the two are exact inverses
// for the boards, kingSquare, hashKey and the material counters.
void doMove(Position& p, Move m, int side, int sign);
// Pushes the undo entry, clears the en-passant square, advances the counters, plays m (0 = null move).
// sideToMove is left alone: the search passes the side along instead.
inline void makeMove(Position& p, Move m, int side);
// Inverse of makeMove; the caller passes the move it made.
inline void unmakeMove(Position& p, Move m, int side);
// Undoes the last game move (flips sideToMove) and puts it into taken; false, changing
// nothing, at ply 0 or the set-up ply.
bool takeBack(Position& p, Move& taken);

// The body of doMove, inline so that perft's inner loop does not pay for a call.
inline uint64_t pieceKey(int side, int kind, int sq) { return zobrist[side << 9 | kind << 6 | sq]; }

inline void doMoveInline(Position& pos, Move m, int side, int sign) {
    const int from = m & 63, to = (m >> 6) & 63, piece = (m >> 13) & 7;
    const int promo = (m >> 16) & 7, cap = (m >> 19) & 7, opp = side ^ 1;
    const Bitboard fromTo = BIT[from] | BIT[to];

    pos.colourBoard[side] ^= fromTo;
    pos.pieceBoard[piece] ^= fromTo;
    pos.hashKey ^= pieceKey(side, piece, from) ^ pieceKey(side, piece, to);

    if (cap) {
        int capSq = to, removed = cap;
        if (cap == ENP) {
            capSq = (from & 56) | (to & 7);
            removed = PAWN;
        }
        if (cap == ROOK && ((pos.stateFlags >> opp) & 0x140)) pos.stateFlags &= pos.castleMask[to];
        pos.pieceBoard[removed] ^= BIT[capSq];
        pos.colourBoard[opp] ^= BIT[capSq];
        pos.hashKey ^= pieceKey(opp, removed, capSq);
        pos.gameCounter &= PLY_MASK;
        int v = PIECE_VALUE[cap];
        if (promo) v += PIECE_VALUE[promo] - 100;
        pos.pieceWeight[side] += sign * PIECE_WEIGHT[promo];
        pos.pieceWeight[opp] -= sign * PIECE_WEIGHT[cap];
        pos.materialScore += side == WHITE ? sign * v : -sign * v;
    }

    if (piece == ROOK) {
        if ((pos.stateFlags >> side) & 0x140) pos.stateFlags &= pos.castleMask[from];
    } else if (piece == KING) {
        pos.stateFlags &= ~(0x140 << side);
        if (m & MOVE_CASTLE) {
            // The lines above moved the king onto its rook's square; what is left turns that
            // into king from -> kt and rook to -> rt. Every step is an XOR, so the same code
            // takes the castle back, whichever of the four squares coincide.
            const int kt = (from & 56) + (to > from ? 6 : 2), rt = kt - (to > from ? 1 : -1);
            pos.colourBoard[side] ^= BIT[kt] ^ BIT[rt];
            pos.pieceBoard[KING] ^= BIT[to] ^ BIT[kt];
            pos.pieceBoard[ROOK] ^= BIT[to] ^ BIT[rt];
            pos.hashKey ^= pieceKey(side, KING, to) ^ pieceKey(side, KING, kt) ^ pieceKey(side, ROOK, to) ^
                           pieceKey(side, ROOK, rt);
            pos.kingSquare[side] = sign > 0 ? kt : from;
        } else {
            pos.kingSquare[side] = pos.kingSquare[side] == from ? to : from;
            if (((from ^ to) & 3) == 2) {
                int rf, rt;
                if (to == 62) rf = 63, rt = 61;
                else if (to == 6) rf = 7, rt = 5;
                else if (to == 2) rf = 0, rt = 3;
                else rf = 56, rt = 59;
                const Bitboard r = BIT[rf] | BIT[rt];
                pos.colourBoard[side] ^= r;
                pos.pieceBoard[ROOK] ^= r;
                pos.hashKey ^= pieceKey(side, ROOK, rf) ^ pieceKey(side, ROOK, rt);
            }
        }
    } else if (piece == PAWN) {
        if (((from ^ to) & 8) == 0) {
            pos.stateFlags |= from ^ 24;
        } else if (to < 8 || to >= 56) {
            pos.pieceBoard[PAWN] ^= BIT[to];
            pos.pieceBoard[promo] ^= BIT[to];
            pos.hashKey ^= pieceKey(side, PAWN, to) ^ pieceKey(side, promo, to);
            if (!cap) {
                pos.pieceWeight[side] += sign * PIECE_WEIGHT[promo];
                int v = PIECE_VALUE[promo] - 100;
                pos.materialScore += side == WHITE ? sign * v : -sign * v;
            }
        }
        pos.gameCounter &= PLY_MASK;
    }

    pos.occupied = pos.colourBoard[WHITE] | pos.colourBoard[BLACK];
}

inline void makeMove(Position& p, Move m, int side) {
    p.undoStack[p.gameCounter & PLY_MASK] = undoEntry(p, m);
    p.stateFlags &= 0x3c0;
    // Neither field may carry into the next: the fifty-move count stops at 127 and the ply
    // wraps within the GAME_PLIES entries of the stacks.
    const int fifty = fiftyCount(p) < 127 ? fiftyCount(p) + 1 : 127;
    p.gameCounter = fifty << 10 | ((p.gameCounter + 1) & PLY_MASK);
    if (m) doMoveInline(p, m, side, 1);
}

inline void unmakeMove(Position& p, Move m, int side) {
    uint64_t e = p.undoStack[((p.gameCounter & PLY_MASK) - 1) & PLY_MASK];
    if (m) doMoveInline(p, m, side, -1);
    restoreStateWords(p, e);
}
