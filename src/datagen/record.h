#pragma once
// Training records: one position of a game in 32 bytes, the unit that datagen appends, the
// PGN converter writes and the trainer reads. Fixed-size records can be counted, shuffled and
// resumed by file length alone. Pure functions over bytes, so that the trainer, which is a
// program of its own, can include this header without the engine.
//
// Layout, little-endian:
//   bytes  0-7   occupied squares (bit n = square n, a1 = 0)
//   bytes  8-23  one nibble a piece, lowest occupied square first, low nibble first:
//                colour << 3 | piece code (PAWN 1, KNIGHT 2, KING 3, BISHOP 5, ROOK 6, QUEEN 7);
//                nibbles past the last piece are 0
//   bytes 24-25  int16 search score, side to move's view, centipawns
//   byte  26     the game's result, White's view: 0 Black won, 1 draw, 2 White won
//   byte  27     flags (RECORD_*)
//   bytes 28-29  uint16 game ply of the position
//   byte  30     fifty-move count (plies)
//   byte  31     check byte over bytes 0-30 (recordCheck), which catches most damage
#include <bit>
#include <cstdint>

inline constexpr int RECORD_BYTES = 32;

enum : uint8_t {
    RECORD_BLACK_TO_MOVE = 1, // Black is to move
    RECORD_IN_CHECK = 2,      // the side to move is in check
    RECORD_NOISY_BEST = 4,    // the search's best move was a capture or a promotion
    RECORD_FLAGS_KNOWN = 7,
};

struct TrainingRecord {
    uint64_t occupied;
    uint8_t pieces[16];
    int16_t score;
    uint8_t result;
    uint8_t flags;
    uint16_t ply;
    uint8_t fifty;
};

// The nibble of the k-th occupied square (k from 0, lowest square first).
inline int recordPiece(const TrainingRecord& r, int k) { return (r.pieces[k >> 1] >> ((k & 1) * 4)) & 15; }

inline uint8_t recordCheck(const uint8_t* b) {
    uint32_t h = 0x9D;
    for (int i = 0; i < RECORD_BYTES - 1; i++) h = (h * 167 + b[i] + 1) & 0xFFFF;
    return uint8_t(h ^ (h >> 8));
}

inline void packRecord(const TrainingRecord& r, uint8_t* b) {
    for (int i = 0; i < 8; i++) b[i] = uint8_t(r.occupied >> (8 * i));
    for (int i = 0; i < 16; i++) b[8 + i] = r.pieces[i];
    b[24] = uint8_t(uint16_t(r.score));
    b[25] = uint8_t(uint16_t(r.score) >> 8);
    b[26] = r.result;
    b[27] = r.flags;
    b[28] = uint8_t(r.ply);
    b[29] = uint8_t(r.ply >> 8);
    b[30] = r.fifty;
    b[31] = recordCheck(b);
}

// Reads and checks a record: false for damage (check byte, an impossible board or field),
// and r is then not to be used.
inline bool unpackRecord(const uint8_t* b, TrainingRecord& r) {
    if (recordCheck(b) != b[31]) return false;
    r.occupied = 0;
    for (int i = 0; i < 8; i++) r.occupied |= uint64_t(b[i]) << (8 * i);
    for (int i = 0; i < 16; i++) r.pieces[i] = b[8 + i];
    r.score = int16_t(uint16_t(b[24] | b[25] << 8));
    r.result = b[26];
    r.flags = b[27];
    r.ply = uint16_t(b[28] | b[29] << 8);
    r.fifty = b[30];
    const int n = std::popcount(r.occupied);
    if (n < 2 || n > 32 || r.result > 2 || (r.flags & ~RECORD_FLAGS_KNOWN) != 0) return false;
    int kings[2] = {0, 0};
    uint64_t occ = r.occupied;
    for (int k = 0; k < 32; k++) {
        const int code = recordPiece(r, k);
        if (k >= n) {
            if (code != 0) return false;
            continue;
        }
        const int sq = std::countr_zero(occ);
        occ &= occ - 1;
        const int piece = code & 7;
        if (piece == 0 || piece == 4) return false;
        if (piece == 3) kings[code >> 3]++;
        if (piece == 1 && (sq < 8 || sq >= 56)) return false;
    }
    return kings[0] == 1 && kings[1] == 1;
}
