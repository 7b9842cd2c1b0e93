// Static evaluation: positional terms of each side plus the material balance.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "eval/eval.h"
#include "position/tables.h"

namespace {

constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard RANK_2 = 0xFFULL << 8;
constexpr Bitboard RANK_7 = 0xFFULL << 48;

inline int popcount(Bitboard b) { return std::popcount(b); }

// What both sides' scores share: the scale and the pawn advancement values it gives.
struct Scale {
    int64_t s;
    int64_t s2;
    int advance[8]; // passedBase 1 << k, times s * s / 10000, by relative rank k + 1
};

inline Scale scaleOf(const Board& pos, int randomLevel) {
    Scale sc;
    sc.s = 10400 / (pos.pieceWeight[WHITE] + pos.pieceWeight[BLACK] + 80) + randomLevel;
    sc.s2 = sc.s * sc.s;
    for (int k = 0; k < 8; k++) sc.advance[k] = int((int64_t(1) << k) * sc.s2 / 10000);
    return sc;
}

// Squares strictly behind the pawns of p, on their files, as seen from side c (for c =
// WHITE, the squares below each pawn).
inline Bitboard behind(Bitboard p, int c) {
    if (c == WHITE) {
        p >>= 8;
        p |= p >> 8;
        p |= p >> 16;
        p |= p >> 32;
    } else {
        p <<= 8;
        p |= p << 8;
        p |= p << 16;
        p |= p << 32;
    }
    return p;
}

// The per-pawn, per-piece terms are written as set operations where that gives the same
// sums: every pawn rule below is a property of single squares, and a pawn's two capture
// targets lie in different shifted sets.
// Always inlined, so that each of the two calls in evaluate() is compiled for its colour.
[[gnu::always_inline]] inline int sideScore(const Board& pos, const int c, const Scale& sc) {
    const int them = c ^ 1;
    const Bitboard own = pos.colourBoard[c];
    const Bitboard enemy = pos.colourBoard[them];
    const Bitboard occ = pos.occupied;
    const Bitboard pawns = pos.pieceBoard[PAWN];
    const Bitboard ownPawns = pawns & own;
    const Bitboard enemyPawns = pawns & enemy;
    const int b = pos.pieceWeight[c];
    const int a = pos.pieceWeight[them];

    // Own pawn captures towards the queen side and the king side, and the enemy's.
    Bitboard leftHits, rightHits, enemyHits, heldBack;
    if (c == WHITE) {
        leftHits = (ownPawns & ~FILE_A) << 7;
        rightHits = (ownPawns & ~FILE_H) << 9;
        enemyHits = ((enemyPawns & ~FILE_H) >> 7) | ((enemyPawns & ~FILE_A) >> 9);
        heldBack = ownPawns & ((occ >> 8) | RANK_2);
    } else {
        leftHits = (ownPawns & ~FILE_A) >> 9;
        rightHits = (ownPawns & ~FILE_H) >> 7;
        enemyHits = ((enemyPawns & ~FILE_A) << 7) | ((enemyPawns & ~FILE_H) << 9);
        heldBack = ownPawns & ((occ << 8) | RANK_7);
    }

    // Squares worth reaching: not attacked by enemy pawns and not blocked by own pawns
    // that cannot (or did not yet) advance. A side with king and pawns alone has none.
    const Bitboard area = b ? mobilitySquares & ~enemyHits & ~heldBack : 0;
    const Bitboard zone = kingAttacks[pos.kingSquare[them]] & ~pawns;

    // count(X) = |X| + |X & area|; the king-zone term adds 8 * count(X & zone), which is
    // 0 when X misses the zone.
    auto count = [area](Bitboard x) { return popcount(x) + popcount(x & area); };
    int sum = 0;
    int zoneHits = 0;

    // Pawns. An enemy pawn ahead on the pawn's file or a neighbouring one spoils a passed
    // pawn; an own pawn beside it or diagonally behind it supports it.
    const Bitboard enemyAhead = behind(enemyPawns, c);
    const Bitboard notPassed = enemyAhead | ((enemyAhead & ~FILE_H) << 1) | ((enemyAhead & ~FILE_A) >> 1);
    const Bitboard passed = ownPawns & ~notPassed;
    const Bitboard beside = ((ownPawns & ~FILE_H) << 1) | ((ownPawns & ~FILE_A) >> 1);
    const Bitboard supported = ownPawns & (beside | (c == WHITE ? beside << 8 : beside >> 8));
    const Bitboard lone = ownPawns & ~supported;
    // Advancement by rank, a passed pawn counting twice; a fixed loop without branches.
    for (int r = 0; r < 8; r++) {
        const int n = popcount((ownPawns >> (8 * r)) & 0xFF) + popcount((passed >> (8 * r)) & 0xFF);
        sum += sc.advance[c == WHITE ? r : 7 - r] * n;
    }
    sum -= 10 * popcount(lone & enemyAhead) + 32 * popcount(lone & ~enemyAhead);
    sum += 4 * (popcount(leftHits & ownPawns) + popcount(rightHits & ownPawns));
    zoneHits += count(leftHits & occ & zone) + count(rightHits & occ & zone);

    for (Bitboard set = pos.pieceBoard[KNIGHT] & own; set;) {
        const Bitboard x = knightAttacks[popLowest(set)];
        zoneHits += count(x & zone);
        sum += 4 * count(x);
    }

    // Sliders see through the pieces that a line through them would still hit.
    const Bitboard queens = pos.pieceBoard[QUEEN];
    const Bitboard rooks = pos.pieceBoard[ROOK];
    const Bitboard enemyKing = pos.pieceBoard[KING] & enemy;
    const Bitboard queenOcc = occ & ~enemyKing & ~(queens & own);
    for (Bitboard set = queens & own; set;) {
        const Bitboard x = queenAttacks(popLowest(set), queenOcc);
        zoneHits += count(x & zone);
        sum += int(count(x) * sc.s2 / 5625);
    }

    const Bitboard bishopOcc = queenOcc & ~(queens & enemy) & ~(rooks & enemy);
    for (Bitboard set = pos.pieceBoard[BISHOP] & own; set;) {
        const Bitboard x = bishopAttacks(popLowest(set), bishopOcc);
        zoneHits += count(x & zone);
        sum += 4 * count(x);
    }

    const Bitboard rookOcc = occ & ~enemyKing & ~queens & ~(rooks & own);
    for (Bitboard set = rooks & own; set;) {
        const Bitboard x = rookAttacks(popLowest(set), rookOcc);
        zoneHits += count(x & zone);
        sum += int(count(x) * 2 * sc.s / 75);
    }

    const int k = pos.kingSquare[c];
    int king = kingCentre[k];
    if (b == 0 && a == 5 && pos.pieceBoard[BISHOP] && !pawns) {
        // Lone king against king, bishop and knight: away from the bishop's corners.
        king += (pos.pieceBoard[BISHOP] & lightSquares) ? 32 * kbnCorner[k] : -32 * kbnCorner[k];
    } else if (a >= 14) {
        king = king * (16 - a) / 4;
    }

    return sum + king + 8 * zoneHits * (b + 3) / 15;
}

} // namespace

int evaluateSide(const Board& pos, int side, int randomLevel) {
    const Scale sc = scaleOf(pos, randomLevel);
    return side == WHITE ? sideScore(pos, WHITE, sc) : sideScore(pos, BLACK, sc);
}

int evaluateWhite(const Board& pos, int randomLevel) {
    const Scale sc = scaleOf(pos, randomLevel);
    const int white = sideScore(pos, WHITE, sc) - sideScore(pos, BLACK, sc);

    // A side ahead in material without pawns and with too little to mate gets no credit
    // for it.
    const int m = pos.materialScore;
    const Bitboard pawns = pos.pieceBoard[PAWN];
    int score = white + m;
    if (m > 0) {
        const int w = pos.pieceWeight[WHITE];
        if ((w < 5 || (w <= 8 && w <= pos.pieceWeight[BLACK] + 3)) && !(pawns & pos.colourBoard[WHITE])) score = white;
    } else if (m < 0) {
        const int w = pos.pieceWeight[BLACK];
        if ((w < 5 || (w <= 8 && w <= pos.pieceWeight[WHITE] + 3)) && !(pawns & pos.colourBoard[BLACK])) score = white;
    }
    return std::clamp(score, -EVAL_LIMIT, EVAL_LIMIT);
}
