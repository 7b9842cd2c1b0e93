#pragma once
// Training positions: record files read, checked, filtered and labelled; the seeded shuffle;
// synthetic record files for development and tests.
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "position.h"

struct LoadOptions {
    int minPly = 16;          // positions before this game ply are skipped
    int maxScore = 10000;     // kept only if |score| < maxScore (no mate or tablebase scores)
    bool keepInCheck = false;
    bool keepNoisyBest = false;
};

struct LoadStats {
    uint64_t records = 0;     // whole records read
    uint64_t damaged = 0;
    uint64_t filtered = 0;
    uint64_t truncatedBytes = 0;
};

inline float sigmoidf(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// The sample of a record, its label's parts from the side to move's view: the game's result
// and sigmoid(score / 400).
Sample sampleOfRecord(const TrainingRecord& r);

// The size of a file about to be read: false, with the reason in error, when it is missing or
// no regular file (a FIFO would block the read, a device may never end).
bool regularFileSize(const std::string& path, uint64_t& bytes, std::string& error);

// Appends the kept positions of one file to out. Damaged records and a truncated tail are
// reported to log (file and byte offset) and skipped. At most take records are read: from a
// file that holds more, in chunks spread evenly over it. False, with a message to log, when
// the file cannot be read at all.
bool loadRecordFile(const std::string& path, const LoadOptions& opt, std::vector<Sample>& out,
                    LoadStats& stats, std::ostream& log, uint64_t take = UINT64_MAX);

// Records of consecutive records read together when a file is sampled: 1 MiB.
inline constexpr uint64_t SAMPLE_CHUNK_RECORDS = 32768;

// How many of each file's records to read so that budget records are read in all, in
// proportion to the files' sizes (all of them when they hold no more than budget).
std::vector<uint64_t> recordShares(const std::vector<uint64_t>& records, uint64_t budget);

// The bytes of positions a run holds unless told otherwise: half the machine's memory, or
// 4 GiB where that is unknown.
uint64_t defaultSampleMemory();

// A small, fast generator with a fixed sequence for a seed on every platform.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t below(uint64_t n) { return uint64_t((unsigned __int128)next() * n >> 64); }
    double uniform() { return double(next() >> 11) * 0x1.0p-53; }
};

// Fisher-Yates with Rng: the same order for the same seed everywhere.
void shuffleSamples(std::vector<Sample>& v, size_t begin, size_t end, uint64_t seed);

// Writes n records of random positions whose score is their material balance (with noise),
// with a few that the default filter drops (early plies, checks, noisy best moves, mate
// scores), for development and the tests. False if the file cannot be written.
bool writeSyntheticRecords(const std::string& path, uint64_t n, uint64_t seed);
