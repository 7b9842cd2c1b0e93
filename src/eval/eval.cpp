// Static evaluation: positional terms of each side plus the material balance.
#include <bit>
#include <cstdint>

#include "eval/eval.h"
#include "frontend/settings.h"
#include "position/tables.h"

uint64_t evals;

namespace {

constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard RANK_2 = 0xFFULL << 8;
constexpr Bitboard RANK_7 = 0xFFULL << 48;

inline int popcount(Bitboard b) { return std::popcount(b); }

} // namespace

int evaluateSide(int c) {
    const Bitboard own = pos.colourBoard[c];
    const Bitboard enemy = pos.colourBoard[c ^ 1];
    const Bitboard occ = pos.occupied;
    const Bitboard pawns = pos.pieceBoard[PAWN];
    const Bitboard ownPawns = pawns & own;
    const Bitboard enemyPawns = pawns & enemy;
    const int b = pos.pieceWeight[c];
    const int a = pos.pieceWeight[c ^ 1];

    const int64_t s = 10400 / (b + a + 80) + randomLevel;
    const int64_t s2 = s * s;

    // Squares worth reaching: not attacked by enemy pawns and not blocked by own pawns
    // that cannot (or did not yet) advance. A side with king and pawns alone has none.
    Bitboard area = 0;
    if (b != 0) {
        Bitboard pawnHits, heldBack;
        if (c == WHITE) {
            pawnHits = ((enemyPawns & ~FILE_H) >> 7) | ((enemyPawns & ~FILE_A) >> 9);
            heldBack = ownPawns & ((occ >> 8) | RANK_2);
        } else {
            pawnHits = ((enemyPawns & ~FILE_A) << 7) | ((enemyPawns & ~FILE_H) << 9);
            heldBack = ownPawns & ((occ << 8) | RANK_7);
        }
        area = mobilitySquares & ~pawnHits & ~heldBack;
    }
    const Bitboard zone = kingAttacks[pos.kingSquare[c ^ 1]] & ~pawns;

    // count(X) = |X| + |X & area|; the king-zone term adds 8 * count(X & zone), which is
    // 0 when X misses the zone.
    auto count = [area](Bitboard x) { return popcount(x) + popcount(x & area); };
    int64_t sum = 0;
    int kingAttack = 0;

    for (Bitboard set = ownPawns; set;) {
        int q = popLowest(set);
        int64_t v = int64_t(passedBase[c][q]) * s2 / 10000;
        if (!(passedMask[c][q] & enemyPawns)) v *= 2;
        if (!(pawnSupport[c][q] & ownPawns)) v -= (frontSpan[c][q] & enemyPawns) ? 10 : 32;
        Bitboard x = pawnAttacks[c][0][q] & occ;
        v += 4 * popcount(x & ownPawns);
        sum += v;
        kingAttack += 8 * count(x & zone);
    }

    for (Bitboard set = pos.pieceBoard[KNIGHT] & own; set;) {
        Bitboard x = knightAttacks[popLowest(set)];
        kingAttack += 8 * count(x & zone);
        sum += 4 * count(x);
    }

    const Bitboard queens = pos.pieceBoard[QUEEN];
    const Bitboard rooks = pos.pieceBoard[ROOK];
    const Bitboard enemyKing = pos.pieceBoard[KING] & enemy;
    const Bitboard queenOcc = occ & ~enemyKing & ~(queens & own);
    for (Bitboard set = queens & own; set;) {
        Bitboard x = queenAttacks(popLowest(set), queenOcc);
        kingAttack += 8 * count(x & zone);
        sum += count(x) * s2 / 5625;
    }

    const Bitboard bishopOcc = queenOcc & ~(queens & enemy) & ~(rooks & enemy);
    for (Bitboard set = pos.pieceBoard[BISHOP] & own; set;) {
        Bitboard x = bishopAttacks(popLowest(set), bishopOcc);
        kingAttack += 8 * count(x & zone);
        sum += 4 * count(x);
    }

    const Bitboard rookOcc = occ & ~enemyKing & ~queens & ~(rooks & own);
    for (Bitboard set = rooks & own; set;) {
        Bitboard x = rookAttacks(popLowest(set), rookOcc);
        kingAttack += 8 * count(x & zone);
        sum += count(x) * 2 * s / 75;
    }

    const int k = pos.kingSquare[c];
    int king = kingCentre[k];
    if (b == 0 && a == 5 && pos.pieceBoard[BISHOP] && !pawns) {
        // Lone king against king, bishop and knight: away from the bishop's corners.
        king += (pos.pieceBoard[BISHOP] & lightSquares) ? 32 * kbnCorner[k] : -32 * kbnCorner[k];
    } else if (a >= 14) {
        king = king * (16 - a) / 4;
    }

    return int(sum + king + kingAttack * (b + 3) / 15);
}

int evaluate(int side) {
    int e = evaluateSide(side) - evaluateSide(side ^ 1);
    evals++;

    // A side ahead in material without pawns and with too little to mate gets no credit
    // for it.
    const int m = pos.materialScore;
    const Bitboard pawns = pos.pieceBoard[PAWN];
    if (m > 0) {
        int w = pos.pieceWeight[WHITE];
        if ((w < 5 || (w <= 8 && w <= pos.pieceWeight[BLACK] + 3)) && !(pawns & pos.colourBoard[WHITE])) return e;
    } else if (m < 0) {
        int w = pos.pieceWeight[BLACK];
        if ((w < 5 || (w <= 8 && w <= pos.pieceWeight[WHITE] + 3)) && !(pawns & pos.colourBoard[BLACK])) return e;
    }
    return side == WHITE ? e + m : e - m;
}
