#pragma once
// Training records of positions (record.h) made from the engine's positions, and a reader
// for record files that reports and skips damaged records.
#include <cstdint>
#include <cstdio>

#include "datagen/record.h"
#include "position/board.h"

enum : uint8_t { RESULT_BLACK_WINS = 0, RESULT_DRAW = 1, RESULT_WHITE_WINS = 2 };

// The record of p with the search's score (side to move's view, clamped to int16) and
// best move; the result is left as a draw for the caller to fill in.
TrainingRecord makeRecord(const Position& p, int score, bool inCheck, Move best);
// The position of a record, for tests and tools: false when it cannot be set up.
bool recordPosition(const TrainingRecord& r, Position& p);

// Reads a record file from the start, record by record.
struct RecordReader {
    std::FILE* file = nullptr;
    uint64_t offset = 0;  // bytes read so far
    uint64_t damaged = 0; // records skipped
    const char* name = "";
    bool open(const char* path);
    // The next good record; a damaged one is named on stderr with its byte offset and
    // passed over, and so is a trailing part of a record. False at the end.
    bool next(TrainingRecord& r);
    void close();
    ~RecordReader() { close(); }
};
