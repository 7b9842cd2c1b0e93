#pragma once
// Transposition table.
#include "position/board.h"

enum { BOUND_LOWER = 0, BOUND_EXACT = 1, BOUND_UPPER = 2 };

struct HashEntry {
    uint64_t key;   // whole fullKey, 0 in an empty slot
    Move move;
    int16_t score;  // stored as is, mate scores included
    int8_t depth;
    uint8_t type;
};

inline constexpr int HASH_SLOTS = 1 << 23; // 128 MiB
extern HashEntry hashTable[HASH_SLOTS];
inline HashEntry& hashSlot(uint64_t key) { return hashTable[key & (HASH_SLOTS - 1)]; }

// Zeroes the whole table (skipped when nothing was stored since the last clear).
void clearHashTable();
// Notes that the table may hold entries; the search calls it before storing.
void markHashUsed();
