#pragma once
// The network file: a header of our own, then the quantised parameters. Shared by the engine,
// which loads it, and the trainer, which writes it; pure declarations and small inline
// functions, nothing of the engine.
//
// Header, 44 bytes, little-endian uint32 after the magic:
//   bytes  0-7   NET_MAGIC
//   bytes  8-11  format version (NET_VERSION)
//   bytes 12-15  architecture (NET_ARCH_SCRELU: (768 -> N) x 2 -> 1, SCReLU)
//   bytes 16-19  inputs (768)      bytes 20-23  hidden units N
//   bytes 24-27  QA                bytes 28-31  QB
//   bytes 32-35  scale             bytes 36-39  payload length in bytes
//   bytes 40-43  checksum of the payload (netChecksum)
// Payload, little-endian int16: feature weights [768][N] (one contiguous row a feature),
// hidden biases [N], output weights [2N] (the side to move's half first), output bias.
// Feature of a piece seen by a side: (piece colour != viewer) * 384 + type * 64 + square, the
// square flipped vertically (^ 56) for Black's view; type 0..5 is pawn, knight, bishop,
// rook, queen, king.
#include <cstddef>
#include <cstdint>

inline constexpr char NET_MAGIC[8] = {'Z', 'N', 'D', 'N', 'E', 'T', '\r', '\n'};
inline constexpr uint32_t NET_VERSION = 1;
inline constexpr uint32_t NET_ARCH_SCRELU = 1;
inline constexpr uint32_t NET_INPUTS = 768;
inline constexpr int NET_HEADER_BYTES = 44;
// Largest network score in absolute value, to which the engine clamps the file's output: far
// below the endgame tables' scores (14800 on), so that no evaluation reads as a table result
// or a mate. The trainer's eval clamps alike.
inline constexpr int NET_EVAL_LIMIT = 10000;

// Bytes of the payload for N hidden units.
inline constexpr size_t netPayloadBytes(size_t hidden) {
    return 2 * (NET_INPUTS * hidden + hidden + 2 * hidden + 1);
}

// FNV-1a over the payload.
inline uint32_t netChecksum(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}
