#include "search/tt.h"

#include <bit>
#include <cstring>

#include "frontend/platform.h"

#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "search/search.h"

// Aligned to huge pages: one probe per node into 128 MiB is bound by address translation.
alignas(1 << 21) HashEntry hashTable[HASH_SLOTS];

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

int isDraw(uint64_t key, int n) {
    int c = gameCounter;
    if (c < 4096) {
        // Material can only have changed within the last few plies.
        Bitboard heavy = pos.pieceBoard[PAWN] | pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN];
        return heavy == 0 && std::popcount(pos.occupied) < 4 ? 3 : 0;
    }
    if (c >= 102400) return 2;
    int ply = c & 1023;
    int lowest = ply - (c >> 10);
    // Nothing below the set-up position belongs to this game.
    if (lowest < setupPly) lowest = setupPly;
    if (lowest < 0) lowest = 0;
    int count = 0;
    for (int i = ply - 2; i >= lowest; i -= 2)
        if (keyHistory[i] == key && ++count >= n) return 1;
    return 0;
}

Move legalPvMove(int side, int i) {
    if (i < 0 || i >= MAX_PLY || pv[0][i] == 0) return 0;
    MoveList list;
    generateLegal(side, list);
    for (int k = 0; k < list.count; k++)
        if (list.move[k] == pv[0][i]) return pv[0][i];
    return 0;
}
