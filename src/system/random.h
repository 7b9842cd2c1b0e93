#pragma once
// A small random generator, splitmix64: the same stream from a seed with every compiler and
// standard library (the std:: distributions differ), so that a seed gives the same openings.
#include <cstdint>

struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0..n-1 for n >= 1; the bias of the modulo is far below anything that matters here.
    int below(int n) { return int(next() % uint64_t(n)); }
};

// Mixes words into one seed, each step through the generator, so that nearby inputs
// (game 7 and game 8) give unrelated streams.
inline uint64_t mixSeed(uint64_t a, uint64_t b, uint64_t c = 0) {
    Random r{a};
    r.state = r.next() ^ b;
    r.state = r.next() ^ c;
    return r.next();
}
