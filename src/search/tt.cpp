#include "search/tt.h"

#include <cstdlib>
#include <cstring>

#include "system/platform.h"

HashEntry* hashTable;
uint64_t hashMask;

namespace {

// Aligned to huge pages: one probe per node into 128 MiB is bound by address translation.
constexpr size_t TABLE_ALIGN = size_t(1) << 21;

void* tableBlock;   // what calloc gave, freed when the table is replaced
// A fresh table is zero (calloc leaves untouched pages to the system's zero pages); clearing
// it untouched would only fault in all its pages for nothing.
bool hashUsed = false;

bool allocateTable(uint64_t entries) {
    const size_t bytes = size_t(entries) * sizeof(HashEntry);
    void* block = std::calloc(bytes + TABLE_ALIGN, 1);
    if (!block) return false;
    std::free(tableBlock);
    tableBlock = block;
    const uintptr_t start = (uintptr_t(block) + TABLE_ALIGN - 1) & ~uintptr_t(TABLE_ALIGN - 1);
    hashTable = reinterpret_cast<HashEntry*>(start);
    hashMask = entries - 1;
    hashUsed = false;
    // Asks for huge pages before the table is first touched; without them it still works.
    adviseHugePages(hashTable, bytes);
    return true;
}

// The default table exists before anything can search; a machine that cannot spare it gets
// the largest table it can.
const bool defaultTable = [] {
    for (int mb = DEFAULT_HASH_MB; mb >= 1; mb /= 2)
        if (resizeHashTable(mb)) return true;
    return false;
}();

} // namespace

bool resizeHashTable(int mb) {
    if (mb < 1) mb = 1;
    if (mb > MAX_HASH_MB) mb = MAX_HASH_MB;
    const uint64_t fit = (uint64_t(mb) << 20) / sizeof(HashEntry);
    uint64_t entries = 1;
    while (entries * 2 <= fit) entries *= 2;
    return allocateTable(entries);
}

int hashTableMb() { return int(((hashMask + 1) * sizeof(HashEntry)) >> 20); }

void clearHashTable() {
    if (!hashUsed) return;
    std::memset(hashTable, 0, size_t(hashMask + 1) * sizeof(HashEntry));
    hashUsed = false;
}

void markHashUsed() { hashUsed = true; }
