#pragma once
// The network file: a header of our own, then the quantised parameters. Shared by the engine,
// which loads it, and the trainer, which writes it; pure declarations and small inline
// functions, nothing of the engine.
//
// Header, 44 bytes, little-endian uint32 after the magic:
//   bytes  0-7   NET_MAGIC
//   bytes  8-11  format version       bytes 12-15  architecture, the one of its version:
//                1: NET_ARCH_SCRELU, (768 -> N) x 2 -> 1, SCReLU
//                2: NET_ARCH_MIRRORED_BUCKETS, the same inputs mirrored by the king's half,
//                   (768 -> N) x 2 -> 8 output buckets chosen by the men on the board
//   bytes 16-19  inputs (768)         bytes 20-23  hidden units N
//   bytes 24-27  QA                   bytes 28-31  QB
//   bytes 32-35  scale                bytes 36-39  payload length in bytes
//   bytes 40-43  checksum of the payload (netChecksum)
// Payload, little-endian int16: feature weights [768][N] (one contiguous row a feature),
// hidden biases [N], output weights [B][2N] (a bucket's row, the side to move's half first),
// output biases [B]; B is 1 in version 1, NET_OUTPUT_BUCKETS in version 2.
// Feature of a piece seen by a side: (piece colour != viewer) * 384 + type * 64 + square, the
// square flipped vertically (^ 56) for Black's view and, in version 2, its file flipped (^ 7)
// while the viewer's own king stands on files e-h; type 0..5 is pawn, knight, bishop, rook,
// queen, king.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline constexpr char NET_MAGIC[8] = {'Z', 'N', 'D', 'N', 'E', 'T', '\r', '\n'};
inline constexpr uint32_t NET_VERSION_1 = 1;
inline constexpr uint32_t NET_VERSION_2 = 2;
inline constexpr uint32_t NET_VERSION = NET_VERSION_2; // the one the trainer writes
inline constexpr uint32_t NET_ARCH_SCRELU = 1;
inline constexpr uint32_t NET_ARCH_MIRRORED_BUCKETS = 2;
inline constexpr uint32_t NET_INPUTS = 768;
inline constexpr int NET_OUTPUT_BUCKETS = 8;
inline constexpr int NET_HEADER_BYTES = 44;
// Largest network score in absolute value, to which the engine clamps the file's output: far
// below the endgame tables' scores (14800 on), so that no evaluation reads as a table result
// or a mate. The trainer's eval clamps alike.
inline constexpr int NET_EVAL_LIMIT = 10000;

// Pieces on a board, so the most rows an accumulator holds.
inline constexpr int NET_MAX_ACTIVE = 32;

// What a version's architecture is: false for a version this program does not know.
struct NetShape {
    uint32_t arch;
    int buckets;
    bool mirrored;
};
inline bool netShapeOf(uint32_t version, NetShape& s) {
    if (version == NET_VERSION_1) s = {NET_ARCH_SCRELU, 1, false};
    else if (version == NET_VERSION_2) s = {NET_ARCH_MIRRORED_BUCKETS, NET_OUTPUT_BUCKETS, true};
    else return false;
    return true;
}

// Bytes of the payload for N hidden units and B output buckets.
inline constexpr size_t netPayloadBytes(size_t hidden, size_t buckets = 1) {
    return 2 * (NET_INPUTS * hidden + hidden + buckets * (2 * hidden + 1));
}

// The output bucket of a board with this many men, kings included.
inline constexpr int netOutputBucket(int men) { return std::clamp((men - 2) / 4, 0, NET_OUTPUT_BUCKETS - 1); }

// Whether a view with its king on kingSquare flips the files.
inline constexpr bool netMirrored(int kingSquare) { return (kingSquare & 7) >= 4; }

// FNV-1a over the payload.
inline uint32_t netChecksum(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}

// The bounds that keep the integer evaluation exact, one check for the engine that loads a
// network and the trainer that writes one. Every accumulator (the bias and at most 32 rows,
// in any order) stays in int16; the clipped value (0..qa) times an output weight is formed in
// int16; and every partial sum of the squared terms of a bucket lies between the sum of its
// negative and that of its positive terms, so both must fit int32. False, with the first
// bound broken in reason (no line end), when one fails.
inline bool netBoundsFit(const int16_t* featureWeights, const int16_t* biases, const int16_t* outWeights, int hidden,
                         int buckets, int qa, char* reason, size_t reasonSize) {
    int mags[NET_INPUTS];
    for (int i = 0; i < hidden; i++) {
        for (uint32_t f = 0; f < NET_INPUTS; f++) mags[f] = std::abs(int(featureWeights[size_t(f) * hidden + i]));
        std::nth_element(mags, mags + NET_MAX_ACTIVE, mags + NET_INPUTS, [](int a, int b) { return a > b; });
        int bound = std::abs(int(biases[i]));
        for (int k = 0; k < NET_MAX_ACTIVE; k++) bound += mags[k];
        if (bound > INT16_MAX) {
            std::snprintf(reason, reasonSize, "hidden unit %d can reach %d with 32 pieces, beyond 16-bit range", i,
                          bound);
            return false;
        }
    }
    for (int b = 0; b < buckets; b++) {
        int64_t positive = 0, negative = 0;
        for (int i = 0; i < 2 * hidden; i++) {
            const int index = b * 2 * hidden + i, w = outWeights[index];
            if (std::abs(w) * qa > INT16_MAX) {
                std::snprintf(reason, reasonSize, "output weight %d is %d, its product with %d beyond 16-bit range",
                              index, w, qa);
                return false;
            }
            (w > 0 ? positive : negative) += int64_t(qa) * qa * std::abs(w);
        }
        const int64_t worst = std::max(positive, negative);
        if (worst > INT32_MAX) {
            std::snprintf(reason, reasonSize, "the output sum of bucket %d can reach %lld, beyond 32-bit range", b,
                          (long long)worst);
            return false;
        }
    }
    return true;
}
