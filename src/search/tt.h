#pragma once
// Transposition table, shared by all search threads without locks.
#include <atomic>

#include "position/board.h"
#include "search/score.h"

enum { BOUND_LOWER = 0, BOUND_EXACT = 1, BOUND_UPPER = 2 };

// In the table, key holds the position's fullKey XOR the entry's other four fields packed
// into one word (hashData): threads write the fields one after the other, and a reader that
// met halves of two different writes finds a key that fits no position. An empty slot is
// all zero, which reads back as key 0.
struct HashEntry {
    uint64_t key;   // fullKey ^ hashData(move, score, depth, type) while in the table
    Move move;
    int16_t score;  // mate scores counted from the node (toTable), not from the root
    int8_t depth;
    uint8_t type;
};

// A mate score means "mate so many plies from the root"; an entry is met again at other
// distances from other roots, so it keeps the distance from its own node: toTable on every
// write, fromTable on every read, with ply the node's distance from the root.
inline int toTable(int s, int ply) {
    if (s >= MATE_SHOWN_BOUND) return s + ply;
    if (s <= -MATE_SHOWN_BOUND) return s - ply;
    return s;
}
inline int fromTable(int s, int ply) {
    if (s >= MATE_SHOWN_BOUND) return s - ply;
    if (s <= -MATE_SHOWN_BOUND) return s + ply;
    return s;
}

inline constexpr int DEFAULT_HASH_MB = 128;
// Far beyond any machine: what can be allocated decides.
inline constexpr int MAX_HASH_MB = 1 << 30;

// hashMask + 1 entries, a power of two; the default table of 128 MiB has 1 << 23, indexed
// by the low 23 bits of the key.
extern HashEntry* hashTable;
extern uint64_t hashMask;
inline HashEntry& hashSlot(uint64_t key) { return hashTable[key & hashMask]; }

inline uint64_t hashData(Move move, int score, int depth, int type) {
    return uint64_t(uint32_t(move)) | uint64_t(uint16_t(score)) << 32 | uint64_t(uint8_t(depth)) << 48 |
           uint64_t(uint8_t(type)) << 56;
}

// Every access to a slot while threads may search goes through these two: each field is
// read or written whole (relaxed atomics cost nothing over plain moves here).
// loadEntry returns the slot's fields with the key decoded.
inline HashEntry loadEntry(HashEntry& e) {
    HashEntry r;
    r.move = std::atomic_ref<Move>(e.move).load(std::memory_order_relaxed);
    r.score = std::atomic_ref<int16_t>(e.score).load(std::memory_order_relaxed);
    r.depth = std::atomic_ref<int8_t>(e.depth).load(std::memory_order_relaxed);
    r.type = std::atomic_ref<uint8_t>(e.type).load(std::memory_order_relaxed);
    r.key = std::atomic_ref<uint64_t>(e.key).load(std::memory_order_relaxed) ^
            hashData(r.move, r.score, r.depth, r.type);
    return r;
}

// Set by the first store after a clear; read only between searches.
extern std::atomic<bool> hashTableUsed;
// Notes that the table may hold entries; storeEntry calls it. Reading first keeps the
// threads from writing one shared word at every store.
inline void markHashUsed() {
    if (!hashTableUsed.load(std::memory_order_relaxed)) hashTableUsed.store(true, std::memory_order_relaxed);
}

// Writes the entry whole over whatever the slot held; the score and depth keep their low
// 16 and 8 bits. A reader that meets parts of two writes finds a key that fits neither.
inline void storeEntry(HashEntry& e, uint64_t key, Move move, int score, int depth, int type) {
    markHashUsed();
    std::atomic_ref<Move>(e.move).store(move, std::memory_order_relaxed);
    std::atomic_ref<int16_t>(e.score).store(int16_t(score), std::memory_order_relaxed);
    std::atomic_ref<int8_t>(e.depth).store(int8_t(depth), std::memory_order_relaxed);
    std::atomic_ref<uint8_t>(e.type).store(uint8_t(type), std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(e.key).store(key ^ hashData(move, score, depth, type), std::memory_order_relaxed);
}

// Replaces the table by an empty one of the largest power of two of entries that fits in
// mb MiB (mb clamped to 1..MAX_HASH_MB), its pages touched (touchHashTable). False,
// keeping the previous table and its entries, when that much memory cannot be had. Never
// call it during a search.
bool resizeHashTable(int mb);
// Writes every page of the table, spread over every core, so that the system backs
// it with memory now: left to the first searches, the page faults come on their clock (a
// first search of 100 ms took three times that). Never call it during a search.
void touchHashTable();
// The table's size in MiB (rounded down).
int hashTableMb();

// Zeroes the whole table (skipped when nothing was stored since the last clear), spread
// over every core when it is large. Never call it during a search.
void clearHashTable();

// A second, smaller table for searches whose entries must stay out of the main one (the
// lines after the first when several are searched on one thread): sized to a quarter of
// the main table while it is wanted, and resized and cleared with it. False when the memory
// cannot be had (there is no side table then). Never call these during a search.
bool wantSideTable(bool wanted);
bool haveSideTable();
// Points hashTable and hashMask at the side table (true) or back at the main one. Only with
// one search thread: helpers read the same two words.
void searchSideTable(bool on);
// The main table, whichever of the two the search is pointed at.
const HashEntry* mainHashTable();

// Whether a move read from the table can be made by side in pos: a move
// word the generators could give here, leaving aside only whether it leaves the own king
// attacked (the caller tests that after making it). A slot may hold another position's
// entry under a matching key; no such move may reach the board.
bool hashMoveFits(const Position& pos, Move m, int side);
