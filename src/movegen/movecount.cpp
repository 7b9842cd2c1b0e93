#include "movegen/movecount.h"
#include "movegen/attacks.h"
#include "movegen/castling.h"
#include "movegen/enpassant.h"
#include "position/tables.h"

// Mirrors the generators case by case (generate.cpp): a move counted here and not written
// there, or the other way round, changes perft. The pieces that move freely are counted by
// population counts of their target sets; pinned pieces, the king, en passant, castling and
// promotions (four moves each) one by one.

namespace {

constexpr Bitboard RANK_1 = 0x00000000000000FFULL;
constexpr Bitboard RANK_3 = 0x0000000000FF0000ULL;
constexpr Bitboard RANK_6 = 0x0000FF0000000000ULL;
constexpr Bitboard RANK_8 = 0xFF00000000000000ULL;
constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_H = 0x8080808080808080ULL;

inline int popCount(Bitboard b) { return std::popcount(b); }
inline Bitboard rooksQueens(const Board& pos) { return pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN]; }
inline Bitboard bishopsQueens(const Board& pos) { return pos.pieceBoard[BISHOP] | pos.pieceBoard[QUEEN]; }

inline int kingMoves(const Board& pos, Bitboard targets, int side) {
    int n = 0;
    while (targets) n += !isAttacked(pos, popLowest(targets), side);
    return n;
}

inline int castlings(const Position& pos, int side, Square k, Bitboard pinned, bool chess960) {
    if (!((pos.stateFlags >> side) & 0x140)) return 0;
    if (chess960) return (castle960(pos, side, k, side + 2) != 0) + (castle960(pos, side, k, side) != 0);
    const int home = side == WHITE ? 4 : 60;
    if (k != home) return 0;
    const int r0 = side == WHITE ? 0 : 56;
    const Bitboard rooks = pos.pieceBoard[ROOK] & pos.colourBoard[side] & ~pinned;
    int n = 0;
    if ((rooks & BIT[r0]) && (pos.stateFlags & (CASTLE_WQ << side)) &&
        !(pos.occupied & (BIT[r0 + 1] | BIT[r0 + 2] | BIT[r0 + 3])) && !isAttacked(pos, r0 + 3, side) &&
        !isAttacked(pos, r0 + 2, side))
        ++n;
    if ((rooks & BIT[r0 + 7]) && (pos.stateFlags & (CASTLE_WK << side)) && !(pos.occupied & (BIT[r0 + 5] | BIT[r0 + 6])) &&
        !isAttacked(pos, r0 + 5, side) && !isAttacked(pos, r0 + 6, side))
        ++n;
    return n;
}

// The moves of a side not in check.
[[gnu::always_inline]] inline int unchecked(const Position& pos, int side, Square k, Bitboard pinned, bool chess960) {
    const Bitboard own = pos.colourBoard[side];
    const Bitboard enemy = pos.colourBoard[side ^ 1];
    const Bitboard occ = pos.occupied;
    const Bitboard empty = ~occ;
    const Bitboard free = own & ~pinned;
    int n = 0;

    Bitboard b = free & pos.pieceBoard[KNIGHT];
    while (b) n += popCount(knightAttacks[popLowest(b)] & ~own);
    // A queen's straight and diagonal targets never overlap, so she is counted in two parts.
    b = free & rooksQueens(pos);
    while (b) n += popCount(rookAttacks(popLowest(b), occ) & ~own);
    b = free & bishopsQueens(pos);
    while (b) n += popCount(bishopAttacks(popLowest(b), occ) & ~own);
    // A pinned slider moves only along its pin line, when it moves that way at all.
    b = pinned & (pos.pieceBoard[BISHOP] | pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN]);
    while (b) {
        const int f = popLowest(b);
        const int kl = pieceOn(pos, f) | lineClass(f, k);
        Bitboard to;
        if ((kl & (2 | LINE_RANK)) == (2 | LINE_RANK)) to = rankAttacks(f, occ);
        else if ((kl & (2 | LINE_FILE)) == (2 | LINE_FILE)) to = fileAttacks(f, occ);
        else if ((kl & (1 | LINE_DIAG)) == (1 | LINE_DIAG)) to = diagAttacks(f, occ);
        else if ((kl & (1 | LINE_ANTI)) == (1 | LINE_ANTI)) to = antiAttacks(f, occ);
        else continue;
        n += popCount(to & ~own);
    }

    // Free pawns as whole sets. A pawn on its own back rank (a set-up may place one there)
    // pushes one square; one on the far rank has no move, and the shifts drop it.
    const Bitboard pawns = pos.pieceBoard[PAWN] & own;
    const Bitboard freePawns = pawns & ~pinned;
    const Bitboard last = side == WHITE ? RANK_8 : RANK_1;
    Bitboard push1, push2, capA, capH;
    if (side == WHITE) {
        push1 = (freePawns << 8) & empty;
        push2 = ((push1 & RANK_3) << 8) & empty;
        capA = (freePawns << 7) & ~FILE_H & enemy;
        capH = (freePawns << 9) & ~FILE_A & enemy;
    } else {
        push1 = (freePawns >> 8) & empty;
        push2 = ((push1 & RANK_6) >> 8) & empty;
        capA = (freePawns >> 9) & ~FILE_H & enemy;
        capH = (freePawns >> 7) & ~FILE_A & enemy;
    }
    n += popCount(push1) + popCount(push2) + popCount(capA) + popCount(capH) +
         3 * (popCount(push1 & last) + popCount(capA & last) + popCount(capH & last));

    const Bitboard ep = epTarget(pos, side);
    if (ep) {
        const int e = pos.stateFlags & 63;
        b = freePawns & pawnAttacks[side ^ 1][0][e];
        while (b) n += epSafe(pos, side, k, popLowest(b), e);
    }

    b = pawns & pinned;
    while (b) {
        const int f = popLowest(b);
        const int r = int(relativeRank[side][f]);
        if (((f ^ k) & 56) == 0) continue;
        if (((f ^ k) & 7) == 0) {
            const Bitboard ahead = pawnPush[side][f] & empty;
            if (!ahead) continue;
            if (r == 7) n += 4;
            else n += 1 + (r == 2 && (pawnPush[side][std::countr_zero(ahead)] & empty) != 0);
            continue;
        }
        const int d = (f - k) % 9 == 0 ? 1 : 2;
        n += popCount((enemy | ep) & pawnAttacks[side][d][f]) * (r == 7 ? 4 : 1);
    }

    return n + castlings(pos, side, k, pinned, chess960) + kingMoves(pos, kingAttacks[k] & ~own, side);
}

// The moves of a side in check.
inline int evasions(Position& pos, Bitboard checkers, int side, Square k, Bitboard pinned) {
    const Bitboard own = pos.colourBoard[side];
    const Bitboard p = own & ~pinned;
    const Bitboard seventh = side == WHITE ? RANK_8 >> 8 : RANK_1 << 8;

    // The king is lifted so that a checking slider's line also covers the squares behind it.
    pos.occupied ^= BIT[k];
    int n = kingMoves(pos, kingAttacks[k] & ~own, side);
    pos.occupied ^= BIT[k];

    if (checkers & (checkers - 1)) return n;
    const int c = std::countr_zero(checkers);
    const Bitboard occ = pos.occupied;

    const Bitboard capturers = ((pawnAttacks[side ^ 1][0][c] & pos.pieceBoard[PAWN]) | (knightAttacks[c] & pos.pieceBoard[KNIGHT]) |
                                (rookAttacks(c, occ) & rooksQueens(pos)) | (bishopAttacks(c, occ) & bishopsQueens(pos))) &
                               p;
    n += popCount(capturers) + 3 * popCount(capturers & pos.pieceBoard[PAWN] & seventh);

    const Bitboard ep = epTarget(pos, side);
    if (ep && c == ((pos.stateFlags & 63) ^ 8)) {
        const int e = pos.stateFlags & 63;
        Bitboard pawns = p & pos.pieceBoard[PAWN] & pawnAttacks[side ^ 1][0][e];
        while (pawns) n += epSafe(pos, side, k, popLowest(pawns), e);
    }

    if ((kingAttacks[k] | knightAttacks[k]) & checkers) return n;
    Bitboard between;
    switch (lineClass(c, k)) {
    case LINE_RANK: between = rankAttacks(k, occ) & rankAttacks(c, occ); break;
    case LINE_FILE: between = fileAttacks(k, occ) & fileAttacks(c, occ); break;
    case LINE_DIAG: between = diagAttacks(k, occ) & diagAttacks(c, occ); break;
    default: between = antiAttacks(k, occ) & antiAttacks(c, occ); break;
    }
    between &= ~occ;
    const int fwd = side == WHITE ? 8 : -8;
    const Bitboard ownPawns = p & pos.pieceBoard[PAWN];
    while (between) {
        const int t = popLowest(between);
        n += popCount(((knightAttacks[t] & pos.pieceBoard[KNIGHT]) | (rookAttacks(t, occ) & rooksQueens(pos)) |
                       (bishopAttacks(t, occ) & bishopsQueens(pos))) &
                      p);
        const int u = t - fwd;
        if (u < 0 || u > 63) continue;
        if (ownPawns & BIT[u]) {
            n += relativeRank[side][u] == 7 ? 4 : 1;
        } else if (relativeRank[side][t] == 4 && !(occ & BIT[u])) {
            n += (ownPawns & BIT[u - fwd]) != 0;
        }
    }
    return n;
}

// Both kinds of rules from one body, inlined into each caller with chess960 a constant.
[[gnu::always_inline]] inline int countMoves(Position& pos, int side, bool chess960) {
    const Square k = pos.kingSquare[side];
    const Bitboard checkers = attackersOf(pos, k, side);
    const Bitboard pinned = pinnedPieces(pos, k, side ^ 1);
    const int n = checkers ? evasions(pos, checkers, side, k, pinned) : unchecked(pos, side, k, pinned, chess960);
    // The generators drop what does not fit in a list.
    return n < MAX_MOVES - 1 ? n : MAX_MOVES - 1;
}

// Its own function: the call it makes for castling would otherwise cost the standard
// count the registers it saves around every leaf.
[[gnu::noinline]] int countLegalMoves960(Position& pos, int side) { return countMoves(pos, side, true); }

} // namespace

int countLegalMoves(Position& pos, int side) {
    if (pos.chess960) return countLegalMoves960(pos, side);
    return countMoves(pos, side, false);
}
