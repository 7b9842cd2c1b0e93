#include "search/tt.h"

#include <cstring>

#include "system/platform.h"

// Aligned to huge pages: one probe per node into 128 MiB is bound by address translation.
// The Windows object format aligns at most 8 KiB; there a cache line is the alignment.
#ifdef _WIN32
alignas(64) HashEntry hashTable[HASH_SLOTS];
#else
alignas(1 << 21) HashEntry hashTable[HASH_SLOTS];
#endif

namespace {

// Asks for huge pages before the table is first touched; without them it still works.
const bool hugePagesAsked = (adviseHugePages(hashTable, sizeof hashTable), true);
// The table starts zeroed in static storage; clearing it untouched would only fault in
// 128 MiB of pages for nothing.
bool hashUsed = false;
} // namespace

void clearHashTable() {
    if (!hashUsed) return;
    std::memset(hashTable, 0, sizeof hashTable);
    hashUsed = false;
}

void markHashUsed() { hashUsed = true; }
