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

inline constexpr int DEFAULT_HASH_MB = 128;
inline constexpr int MAX_HASH_MB = 65536;

// hashMask + 1 entries, a power of two; the default table of 128 MiB has 1 << 23, indexed
// by the low 23 bits of the key.
extern HashEntry* hashTable;
extern uint64_t hashMask;
inline HashEntry& hashSlot(uint64_t key) { return hashTable[key & hashMask]; }

// Replaces the table by an empty one of the largest power of two of entries that fits in
// mb MiB (mb clamped to 1..MAX_HASH_MB). False, keeping the previous table and its
// entries, when that much memory cannot be had. Never call it during a search.
bool resizeHashTable(int mb);
// The table's size in MiB (rounded down).
int hashTableMb();

// Zeroes the whole table (skipped when nothing was stored since the last clear).
void clearHashTable();
// Notes that the table may hold entries; the search calls it before storing.
void markHashUsed();
