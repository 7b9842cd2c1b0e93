#pragma once
// The random numbers of openings and games: splitmix64, so that a seed gives the same
// openings with every compiler and standard library (the std:: distributions do not).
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

// A whole word of decimal digits that fits 64 bits; false for anything else.
inline bool parseUnsigned(const char* s, uint64_t& value) {
    if (*s < '0' || *s > '9') return false;
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (v > (~uint64_t(0) - uint64_t(*s - '0')) / 10) return false;
        v = v * 10 + uint64_t(*s - '0');
    }
    if (*s != 0) return false;
    value = v;
    return true;
}
