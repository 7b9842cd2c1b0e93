/*
 * Fills the attack, pawn and castling tables once, so that the lookups in the header need only an
 * index and a load. The order inside buildTables matters: BIT comes first because the bitboards
 * are assembled from it, and lineMask precedes fillSlideTable, whose diagonal indexes are masked
 * with it. Sliding rays are walked square by square with step, and buildEvalTables runs last.
 */
#include "position/tables.h"
#include "eval/eval.h"

Bitboard BIT[64];
Bitboard lineMask[2][64];
Bitboard slideTable[8 * 64 * 64];
Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard pawnAttacks[2][3][64];
Bitboard pawnPush[2][64];
uint64_t relativeRank[2][64];
Bitboard passedMask[2][64];
int castleMask[64];
extern const int KNIGHT_OFFSETS[8] = {-17, -10, 6, 15, 17, 10, -6, -15};
extern const int KING_OFFSETS[8] = {-9, -1, 7, 8, 9, 1, -7, -8};

namespace {

int fileOf(int s) { return s & 7; }
int rankOf(int s) { return s >> 3; }

// One step along a line; -1 when it would leave the board or wrap round an edge.
int step(int s, int delta) {
    int t = s + delta;
    if (t < 0 || t > 63) return -1;
    // From h1 (7) a step of +1 gives a2 (8), a valid square: only the file change of -7 shows the
    // wrap.
    int df = fileOf(t) - fileOf(s);
    if (df < -1 || df > 1) return -1;
    return t;
}

// The two directions of each line kind: rank, file, a1-h8 diagonal, h1-a8 diagonal.
constexpr int LINE_STEP[4] = {1, 8, 9, 7};

void fillSlideTable() {
    for (int s = 0; s < 64; ++s) {
        for (int kind = 0; kind < 4; ++kind) {
            // The line's squares other than s, split into those the 6-bit index covers
            // and the uncovered ends (files a/h, or ranks 1/8 for a file).
            Bitboard line = 0;
            for (int dir = -1; dir <= 1; dir += 2)
                for (int t = step(s, dir * LINE_STEP[kind]); t >= 0; t = step(t, dir * LINE_STEP[kind]))
                    line |= BIT[t];
            // The square's own bit is part of the index, so entries are needed for s occupied and
            // for s empty; the rays start beyond s, so both hold the same attacks.
            line |= BIT[s];
            Bitboard uncovered = 0;
            for (Bitboard b = line; b;) {
                int t = popLowest(b);
                int c = kind == 1 ? rankOf(t) : fileOf(t);
                if (c == 0 || c == 7) uncovered |= BIT[t];
            }
            Bitboard covered = line & ~uncovered;
            // Every subset of the covered squares, uncovered ends taken as occupied.
            Bitboard sub = 0;
            do {
                Bitboard occ = sub | uncovered;
                int idx = kind == 0 ? rankOcc(s, occ) : kind == 1 ? fileOcc(s, occ) : kind == 2 ? diagOcc(s, occ) : antiOcc(s, occ);
                Bitboard attack = 0, xray = 0;
                for (int dir = -1; dir <= 1; dir += 2) {
                    int t = step(s, dir * LINE_STEP[kind]);
                    for (; t >= 0; t = step(t, dir * LINE_STEP[kind])) {
                        attack |= BIT[t];
                        if (occ & BIT[t]) break;
                    }
                    if (t < 0) continue;
                    // Goes on to the second blocker. Uncovered ends count as occupied, so an x-ray
                    // can name an empty edge square: a rook on a1 with only d1 in its way gets h1.
                    for (t = step(t, dir * LINE_STEP[kind]); t >= 0; t = step(t, dir * LINE_STEP[kind]))
                        if (occ & BIT[t]) {
                            xray |= BIT[t];
                            break;
                        }
                }
                slideTable[kind << 12 | s << 6 | idx] = attack;
                slideTable[(kind + 4) << 12 | s << 6 | idx] = xray;
                // Steps to the next subset in rising order and returns to 0 after the full set,
                // which ends the loop. With covered 1010 in binary, sub runs 0000, 0010, 1000,
                // 1010.
                sub = (sub - covered) & covered;
            } while (sub);
        }
    }
}

} // namespace

void buildTables() {
    for (int s = 0; s < 64; ++s) BIT[s] = Bitboard(1) << s;

    for (int s = 0; s < 64; ++s) {
        for (int k = 0; k < 2; ++k) {
            Bitboard m = BIT[s];
            int d = k == 0 ? 9 : 7;
            for (int t = step(s, d); t >= 0; t = step(t, d)) m |= BIT[t];
            for (int t = step(s, -d); t >= 0; t = step(t, -d)) m |= BIT[t];
            lineMask[k][s] = m;
        }
    }

    for (int s = 0; s < 64; ++s) castleMask[s] = 1023;
    for (int s = 0; s < 64; ++s) {
        relativeRank[WHITE][s] = uint64_t(rankOf(s) + 1);
        relativeRank[BLACK][s] = uint64_t(8 - rankOf(s));
    }
    // The XOR clears one right from the full 1023. doMoveInline ANDs a rook's square into
    // stateFlags, so a corner drops its own right and other squares drop none.
    castleMask[7] ^= CASTLE_WK;
    castleMask[63] ^= CASTLE_BK;
    castleMask[0] ^= CASTLE_WQ;
    castleMask[56] ^= CASTLE_BQ;

    fillSlideTable();

    for (int s = 0; s < 64; ++s) {
        knightAttacks[s] = kingAttacks[s] = 0;
        for (int i = 0; i < 8; ++i) {
            int t = s + KNIGHT_OFFSETS[i];
            int df = fileOf(t) - fileOf(s);
            // A real knight step changes the file by at most 2, a wrapped one by 6 or more: h4 +
            // 10 lands on b6, a change of -6. The range test keeps a negative t from indexing BIT.
            if (t >= 0 && t <= 63 && df * df <= 4) knightAttacks[s] |= BIT[t];
            t = s + KING_OFFSETS[i];
            df = fileOf(t) - fileOf(s);
            if (t >= 0 && t <= 63 && df * df <= 4) kingAttacks[s] |= BIT[t];
        }
    }

    for (int c = 0; c < 2; ++c) {
        for (int s = 0; s < 64; ++s) {
            pawnPush[c][s] = c == WHITE ? (s < 56 ? BIT[s + 8] : 0) : (s >= 8 ? BIT[s - 8] : 0);
            for (int i = 0; i < 3; ++i) pawnAttacks[c][i][s] = 0;
            if (fileOf(s) != 0) { // towards the a-file: +7 for White, -9 for Black
                int t = c == WHITE ? s + 7 : s - 9;
                if (t >= 0 && t <= 63) {
                    pawnAttacks[c][0][s] |= BIT[t];
                    // The slot follows the step size, not the side of the board: from e4, White's
                    // d5 (+7) goes in slot 2, Black's d3 (-9) in slot 1.
                    pawnAttacks[c][c == WHITE ? 2 : 1][s] |= BIT[t];
                }
            }
            if (fileOf(s) != 7) { // towards the h-file: +9 for White, -7 for Black
                int t = c == WHITE ? s + 9 : s - 7;
                if (t >= 0 && t <= 63) {
                    pawnAttacks[c][0][s] |= BIT[t];
                    pawnAttacks[c][c == WHITE ? 1 : 2][s] |= BIT[t];
                }
            }
            Bitboard m = 0;
            for (int t = 0; t < 64; ++t) {
                int df = fileOf(t) - fileOf(s);
                bool ahead = c == WHITE ? rankOf(t) > rankOf(s) : rankOf(t) < rankOf(s);
                // For a White pawn on e4 this collects d5-d8, e5-e8 and f5-f8; on an edge file
                // just two files remain.
                if (df >= -1 && df <= 1 && ahead) m |= BIT[t];
            }
            passedMask[c][s] = m;
        }
    }

    buildEvalTables();
}
