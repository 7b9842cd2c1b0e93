// The evaluation's start-up tables.
#include <algorithm>
#include <bit>

#include "eval/eval.h"

// Fills the evaluation's per-square tables, with squares numbered rank * 8 + file from a1 = 0.
// Centrality and square colour come first, then the corner weights, then the pawn tables of each
// colour. The globals hold zeros until buildEvalTables has run, so it must come before any
// evaluation.
Bitboard rankMask[8];
Bitboard fileMask[8];
Bitboard mobilitySquares;
int kingCentre[64];
int kbnCorner[64];
Bitboard lightSquares;
uint64_t passedBase[2][64];
Bitboard pawnSupport[2][64];
Bitboard frontSpan[2][64];

namespace {

// Knight destinations counted from the offsets, so that this builder needs no other table.
int knightMoves(int s) {
    static const int df[8] = {1, 2, 2, 1, -1, -2, -2, -1};
    static const int dr[8] = {2, 1, -1, -2, -2, -1, 1, 2};
    int n = 0;
    for (int i = 0; i < 8; i++) {
        int f = (s & 7) + df[i], r = (s >> 3) + dr[i];
        n += f >= 0 && f < 8 && r >= 0 && r < 8;
    }
    return n;
}

// Off-board coordinates give an empty set, so the neighbours of an a-file pawn never wrap round to
// the h-file.
Bitboard bit(int file, int rank) {
    return (file < 0 || file > 7 || rank < 0 || rank > 7) ? 0 : Bitboard(1) << (rank * 8 + file);
}

} // namespace

void buildEvalTables() {
    for (int i = 0; i < 8; i++) {
        rankMask[i] = Bitboard(0xFF) << (8 * i);
        fileMask[i] = 0x0101010101010101ULL << i;
    }

    mobilitySquares = 0;
    lightSquares = 0;
    for (int s = 0; s < 64; s++) {
        int n = knightMoves(s);
        // Leaves out the corners (2 knight moves) and the edge squares next to them (3); b2, with
        // 4, stays in.
        if (n >= 4) mobilitySquares |= Bitboard(1) << s;
        kingCentre[s] = 8 * std::max(n, 3);
        if (((s & 7) + (s >> 3)) & 1) lightSquares |= Bitboard(1) << s;
    }

    // Positive towards the dark corners a1 and h8, negative towards h1 and a8.
    static const int T[8] = {4, 4, 2, 1, 0, 0, 0, 0};
    for (int s = 0; s < 32; s++) {
        int f = s & 7, r = s >> 3;
        kbnCorner[s] = f <= 3 ? T[f + r] : -T[(7 - f) + r];
    }
    // A half turn keeps the square's colour: a8 (56) copies h1 (7), -4.
    for (int s = 32; s < 64; s++) kbnCorner[s] = kbnCorner[63 - s];

    for (int c = 0; c < 2; c++) {
        int forward = c == WHITE ? 1 : -1;
        for (int s = 0; s < 64; s++) {
            int f = s & 7, r = s >> 3;
            int relRank = c == WHITE ? r + 1 : 8 - r;
            // Doubles with each rank: on e4, 8 for White but 16 for Black.
            passedBase[c][s] = uint64_t(1) << (relRank - 1);
            pawnSupport[c][s] = bit(f - 1, r) | bit(f + 1, r) | bit(f - 1, r - forward) | bit(f + 1, r - forward);
            Bitboard span = 0;
            for (int t = r + forward; t >= 0 && t < 8; t += forward) span |= bit(f, t);
            frontSpan[c][s] = span;
        }
    }
}
