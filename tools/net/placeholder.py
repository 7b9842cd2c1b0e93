#!/usr/bin/env python3
"""Writes the placeholder network: a valid file of the engine's format with small
pseudo-random weights and a material signal, the same bytes on every run.

    python3 tools/net/placeholder.py nets/zandorth.nnue [SEED]

It stands in for a trained network until one is committed; it plays like a material count
with noise. Feature index: (colour != viewer) * 384 + type * 64 + square (^ 56 for Black),
type 0..5 pawn, knight, bishop, rook, queen, king.
"""
import struct
import sys

INPUTS, HIDDEN, QA, QB, SCALE = 768, 256, 255, 64, 400
MAGIC = b"ZNDNET\r\n"
VERSION, ARCH = 1, 1
# Units 0..63 carry the material balance: 128 + k * (own - theirs), squared, so that
# their difference between the two views is linear in it (about 100 per pawn).
MATERIAL_UNITS = 64
VALUES = [8, 24, 26, 40, 76, 0]


class Rng:
    """splitmix64: fixed here so that the bytes never depend on a library's generator."""

    def __init__(self, seed):
        self.state = seed & (2**64 - 1)

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & (2**64 - 1)
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & (2**64 - 1)
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & (2**64 - 1)
        return z ^ (z >> 31)

    def uniform(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)


def build(seed):
    rng = Rng(seed)
    weights = []
    for f in range(INPUTS):
        theirs, kind = f // 384, (f % 384) // 64
        for i in range(HIDDEN):
            w = rng.uniform(-4, 4)
            if i < MATERIAL_UNITS:
                w += -VALUES[kind] if theirs else VALUES[kind]
            weights.append(w)
    bias = [128 if i < MATERIAL_UNITS else rng.uniform(0, 64) for i in range(HIDDEN)]
    out_us = [4 if i < MATERIAL_UNITS else rng.uniform(-2, 2) for i in range(HIDDEN)]
    out_them = [-4 if i < MATERIAL_UNITS else rng.uniform(-2, 2) for i in range(HIDDEN)]
    values = weights + bias + out_us + out_them + [0]
    payload = struct.pack("<%dh" % len(values), *values)
    h = 2166136261
    for b in payload:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    header = MAGIC + struct.pack("<9I", VERSION, ARCH, INPUTS, HIDDEN, QA, QB, SCALE, len(payload), h)
    return header + payload


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 31
    with open(sys.argv[1], "wb") as out:
        out.write(build(seed))


if __name__ == "__main__":
    main()
