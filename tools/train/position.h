#pragma once
// The trainer's view of a position: the packed board of a training record and the side to
// move, with the label it is trained towards. 32 bytes, so that a hundred million positions
// fit in memory; the features are decoded from it each time it is used, which costs less than
// the rows of weights they select.
#include <cstdint>
#include <string>

#include "datagen/record.h"

struct Sample {
    uint64_t occupied;   // as in the record: bit n = square n
    uint8_t pieces[16];  // the record's nibbles, lowest occupied square first
    float target;        // the score's part of the label, sigmoid(score / 400), side to move's view
    uint8_t blackToMove;
    uint8_t result;      // the game's result for the side to move: 0 lost, 1 drawn, 2 won
    uint8_t pad[2];
};
static_assert(sizeof(Sample) == 32);

inline constexpr int MAX_ACTIVE = 32;

// The label trained towards: lambda * result + (1 - lambda) * target.
inline float sampleLabel(const Sample& s, float lambda) { return lambda * 0.5f * s.result + (1 - lambda) * s.target; }

// The active features of both views, the side to move's first; returns their count (the
// same for both views). mirrored: a view flips the files while its king is on files e-h.
int sampleFeatures(const Sample& s, uint16_t* us, uint16_t* them, bool mirrored);

// A position from FEN (placement and side to move; the remaining fields are read only if
// present and not checked further). False, with a reason, for what is not a position the
// network can take: bad placement, not one king a side, a pawn on the first or last rank.
bool sampleFromFen(const std::string& fen, Sample& s, std::string& error);

// The colour-flipped twin: ranks mirrored, colours swapped, the other side to move.
Sample flipColours(const Sample& s);
