#pragma once
// Attack and mask tables, filled once at start-up by buildTables().
#include "position/board.h"

extern Bitboard BIT[64];
extern Bitboard lineMask[2][64];      // [0] a1-h8 diagonal through s, [1] h1-a8 diagonal
extern Bitboard slideTable[8 * 64 * 64]; // kind << 12 | square << 6 | occ6; kinds 4-7 are x-rays
extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard pawnAttacks[2][3][64];  // [c][0] both captures, [c][1] the +9/-9 one, [c][2] the +7/-7 one
extern Bitboard pawnPush[2][64];
extern uint64_t relativeRank[2][64];    // 1 on the side's own back rank .. 8 on the far rank
extern Bitboard passedMask[2][64];
extern int castleMask[64];
extern const int KNIGHT_OFFSETS[8];
extern const int KING_OFFSETS[8];

// Fills every table above, then the evaluation tables.
void buildTables();

// Occupancy indexes of the four lines through s (6 bits each).
inline int rankOcc(Square s, Bitboard occ) { return int((occ >> ((s & 56) + 1)) & 63); }
inline int fileOcc(Square s, Bitboard occ) {
    return int((((occ >> (s & 7)) & 0x0101010101010101ULL) * 0x0080402010080400ULL) >> 58);
}
inline int diagOcc(Square s, Bitboard occ) { return int(((occ & lineMask[0][s]) * 0x0202020202020202ULL) >> 58); }
inline int antiOcc(Square s, Bitboard occ) { return int(((occ & lineMask[1][s]) * 0x0202020202020202ULL) >> 58); }

inline Bitboard rankAttacks(Square s, Bitboard occ) { return slideTable[0 << 12 | s << 6 | rankOcc(s, occ)]; }
inline Bitboard fileAttacks(Square s, Bitboard occ) { return slideTable[1 << 12 | s << 6 | fileOcc(s, occ)]; }
inline Bitboard diagAttacks(Square s, Bitboard occ) { return slideTable[2 << 12 | s << 6 | diagOcc(s, occ)]; }
inline Bitboard antiAttacks(Square s, Bitboard occ) { return slideTable[3 << 12 | s << 6 | antiOcc(s, occ)]; }
inline Bitboard rankXray(Square s, Bitboard occ) { return slideTable[4 << 12 | s << 6 | rankOcc(s, occ)]; }
inline Bitboard fileXray(Square s, Bitboard occ) { return slideTable[5 << 12 | s << 6 | fileOcc(s, occ)]; }
inline Bitboard diagXray(Square s, Bitboard occ) { return slideTable[6 << 12 | s << 6 | diagOcc(s, occ)]; }
inline Bitboard antiXray(Square s, Bitboard occ) { return slideTable[7 << 12 | s << 6 | antiOcc(s, occ)]; }
inline Bitboard rookAttacks(Square s, Bitboard occ) { return rankAttacks(s, occ) | fileAttacks(s, occ); }
inline Bitboard bishopAttacks(Square s, Bitboard occ) { return diagAttacks(s, occ) | antiAttacks(s, occ); }
inline Bitboard queenAttacks(Square s, Bitboard occ) { return rookAttacks(s, occ) | bishopAttacks(s, occ); }
