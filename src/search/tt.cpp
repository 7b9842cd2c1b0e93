#include "search/tt.h"

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "movegen/attacks.h"
#include "movegen/castling.h"
#include "search/threads.h"
#include "system/platform.h"

HashEntry* hashTable;
uint64_t hashMask;
// A fresh table is zero (calloc leaves untouched pages to the system's zero pages); clearing
// it untouched would only fault in all its pages for nothing.
std::atomic<bool> hashTableUsed{false};

namespace {

// Aligned to huge pages: one probe per node into 128 MiB is bound by address translation.
constexpr size_t TABLE_ALIGN = size_t(1) << 21;
// Below this one thread clears faster than waking the others.
constexpr size_t PARALLEL_CLEAR_BYTES = size_t(32) << 20;

void* tableBlock;   // what calloc gave, freed when the table is replaced

// The main table while the search is pointed at the side table; and the side table itself.
HashEntry* mainTable;
uint64_t mainMask;
void* sideBlock;
HashEntry* sideTable;
uint64_t sideMask;
bool sideUsed;     // pointed at since its last clear
bool sideWanted;

// Replaces the block behind `block` with a zeroed one of `entries`, aligned to TABLE_ALIGN,
// and asks for huge pages before it is first touched (without them it still works). On
// failure the old block stays.
HashEntry* replaceBlock(void*& block, uint64_t entries) {
    const size_t bytes = size_t(entries) * sizeof(HashEntry);
    void* fresh = std::calloc(bytes + TABLE_ALIGN, 1);
    if (!fresh) return nullptr;
    std::free(block);
    block = fresh;
    const uintptr_t start = (uintptr_t(fresh) + TABLE_ALIGN - 1) & ~uintptr_t(TABLE_ALIGN - 1);
    HashEntry* table = reinterpret_cast<HashEntry*>(start);
    adviseHugePages(table, bytes);
    return table;
}

// The side table; entries a power of two.
bool allocateSide(uint64_t entries) {
    const size_t bytes = size_t(entries) * sizeof(HashEntry);
    HashEntry* table = replaceBlock(sideBlock, entries);
    if (!table) return false;
    sideTable = table;
    sideMask = entries - 1;
    sideUsed = false;
    // Its pages touched now, as the main table's are (a quarter of its size: one thread).
    std::memset(static_cast<void*>(sideTable), 0, bytes);
    return true;
}

void freeSide() {
    std::free(sideBlock);
    sideBlock = nullptr;
    sideTable = nullptr;
}

bool sizeSide() {
    const uint64_t entries = (hashMask + 1) / 4;
    if (allocateSide(entries > 0 ? entries : 1)) return true;
    freeSide();
    return false;
}

bool allocateTable(uint64_t entries) {
    const size_t bytes = size_t(entries) * sizeof(HashEntry);
    // Every page is touched at once: a table the machine cannot hold would not fail here
    // (the system promises more than it has) but later, with the program or another killed.
    const uint64_t machine = physicalMemory();
    if (machine != 0 && bytes > machine) return false;
    HashEntry* table = replaceBlock(tableBlock, entries);
    if (!table) return false;
    hashTable = table;
    hashMask = entries - 1;
    hashTableUsed.store(false, std::memory_order_relaxed);
    return true;
}

bool allocateMb(int mb) {
    if (mb < 1) mb = 1;
    if (mb > MAX_HASH_MB) mb = MAX_HASH_MB;
    const uint64_t fit = (uint64_t(mb) << 20) / sizeof(HashEntry);
    uint64_t entries = 1;
    while (entries * 2 <= fit) entries *= 2;
    return allocateTable(entries);
}

// The default table exists before anything can search; a machine that cannot spare it gets
// the largest table it can. Its pages are touched at start-up (touchHashTable), not here:
// the program may only print its version.
const bool defaultTable = [] {
    for (int mb = DEFAULT_HASH_MB; mb >= 1; mb /= 2)
        if (allocateMb(mb)) return true;
    return false;
}();

// Thread index of count zeroes its share, whole entries.
void clearShare(int index, int count) {
    const uint64_t entries = hashMask + 1;
    const uint64_t from = entries * uint64_t(index) / uint64_t(count);
    const uint64_t to = entries * uint64_t(index + 1) / uint64_t(count);
    std::memset(static_cast<void*>(hashTable + from), 0, size_t(to - from) * sizeof(HashEntry));
}

// Runs share over every core of the machine, whatever the search threads are: zeroing a
// large table is bound by the page faults, which the system serves on each core at once.
// The threads are made here and gone on return, never during a search.
void runOnAllCores(void (*share)(int, int)) {
    constexpr int MAX_CORES = 256;
    const unsigned cores = std::thread::hardware_concurrency();
    const int wanted = cores > 1 ? (cores < unsigned(MAX_CORES) ? int(cores) : MAX_CORES) : 1;
    static std::thread workers[MAX_CORES];
    int made = 0;
    for (; made + 1 < wanted; made++) {
        try {
            workers[made] = std::thread(share, made + 1, wanted);
        } catch (const std::system_error&) {
            break;
        }
    }
    // Short of threads, the shares of those not made are done here.
    for (int i = made + 1; i < wanted; i++) share(i, wanted);
    share(0, wanted);
    for (int i = 0; i < made; i++) workers[i].join();
}

// The whole table zeroed: on every core when it is large enough to gain by it.
void zeroTable() {
    if ((hashMask + 1) * sizeof(HashEntry) >= PARALLEL_CLEAR_BYTES) runOnAllCores(clearShare);
    else clearShare(0, 1);
}

} // namespace

bool resizeHashTable(int mb) {
    if (!allocateMb(mb)) return false;
    if (sideWanted) sizeSide();
    touchHashTable();
    return true;
}

void touchHashTable() { zeroTable(); }

int hashTableMb() { return int(((hashMask + 1) * sizeof(HashEntry)) >> 20); }

void clearHashTable() {
    if (sideTable && sideUsed) {
        std::memset(static_cast<void*>(sideTable), 0, size_t(sideMask + 1) * sizeof(HashEntry));
        sideUsed = false;
    }
    if (!hashTableUsed.load(std::memory_order_relaxed)) return;
    zeroTable();
    hashTableUsed.store(false, std::memory_order_relaxed);
}

bool wantSideTable(bool wanted) {
    sideWanted = wanted;
    if (!wanted) {
        freeSide();
        return true;
    }
    return sideTable != nullptr || sizeSide();
}

bool haveSideTable() { return sideTable != nullptr; }

void searchSideTable(bool on) {
    if (on == (mainTable != nullptr) || (on && !sideTable)) return;
    if (on) {
        mainTable = hashTable;
        mainMask = hashMask;
        hashTable = sideTable;
        hashMask = sideMask;
        sideUsed = true;
    } else {
        hashTable = mainTable;
        hashMask = mainMask;
        mainTable = nullptr;
    }
}

const HashEntry* mainHashTable() { return mainTable ? mainTable : hashTable; }

bool hashMoveFits(const Position& pos, Move m, int side) {
    if (m <= 0 || m >= (1 << MOVE_BITS) || moveSide(m) != side) return false;
    // A castle of the other rules never fits: their move words differ.
    if (moveIsCastle960(m)) {
        if (!pos.chess960 || movePiece(m) != KING || (m & (63 << 16)) || moveFrom(m) != pos.kingSquare[side]) return false;
        const int i = side + (moveTo(m) < moveFrom(m) ? 2 : 0);
        return pos.castleRook[i] == moveTo(m) && castle960(pos, side, moveFrom(m), i) == m;
    }
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m);
    const int promo = movePromotion(m), cap = moveCaptured(m);
    const Bitboard own = pos.colourBoard[side], enemy = pos.colourBoard[side ^ 1];
    const Bitboard target = BIT[to];
    // The mover is there (no board holds code 0 or ENP), the target holds no own piece, and
    // the captured field names what stands there: 0 for an empty square, ENP only for a
    // pawn's capture onto the en-passant square, never a king.
    if (!(pos.pieceBoard[piece] & own & BIT[from]) || (own & target)) return false;
    if (cap == 0) {
        if (pos.occupied & target) return false;
    } else if (cap == ENP) {
        // As the generators take it: an empty square on the rank the side captures onto,
        // with an enemy pawn behind it.
        const Bitboard rank = side == WHITE ? 0x0000FF0000000000ULL : 0x0000000000FF0000ULL;
        if (piece != PAWN || to != epSquare(pos) || !(target & rank & ~pos.occupied) ||
            !(pos.pieceBoard[PAWN] & enemy & BIT[to ^ 8]))
            return false;
    } else if (cap == KING || !(pos.pieceBoard[cap] & enemy & target)) {
        return false;
    }
    // A promotion exactly when a pawn reaches the far rank, to a knight, bishop, rook or queen.
    const bool farRank = piece == PAWN && relativeRank[side][to] == 8;
    if (farRank != (promo != 0)) return false;
    if (promo != 0 && promo != KNIGHT && promo != BISHOP && promo != ROOK && promo != QUEEN) return false;

    switch (piece) {
    case PAWN: {
        if (cap != 0) return (pawnAttacks[side][0][from] & target) != 0;
        const int step = side == WHITE ? 8 : -8;
        if (to == from + step) return true;
        return to == from + 2 * step && relativeRank[side][from] == 2 && !(pos.occupied & BIT[from + step]);
    }
    case KNIGHT: return (knightAttacks[from] & target) != 0;
    case BISHOP: return (bishopAttacks(from, pos.occupied) & target) != 0;
    case ROOK: return (rookAttacks(from, pos.occupied) & target) != 0;
    case QUEEN: return (queenAttacks(from, pos.occupied) & target) != 0;
    case KING: {
        if (kingAttacks[from] & target) return true;
        if (pos.chess960) return false;
        // Castling, as the quiet generator allows it: from the home square, not in check,
        // with the right, the rook in its corner, the squares between empty and the king's
        // path unattacked.
        const int home = side == WHITE ? 4 : 60;
        if (from != home || cap != 0 || isAttacked(pos, home, side)) return false;
        const Bitboard rooks = pos.pieceBoard[ROOK] & own;
        if (to == home - 2) {
            return (pos.stateFlags & (CASTLE_WQ << side)) && (rooks & BIT[home - 4]) &&
                   !(pos.occupied & (BIT[home - 1] | BIT[home - 2] | BIT[home - 3])) && !isAttacked(pos, home - 1, side) &&
                   !isAttacked(pos, home - 2, side);
        }
        if (to == home + 2) {
            return (pos.stateFlags & (CASTLE_WK << side)) && (rooks & BIT[home + 3]) &&
                   !(pos.occupied & (BIT[home + 1] | BIT[home + 2])) && !isAttacked(pos, home + 1, side) &&
                   !isAttacked(pos, home + 2, side);
        }
        return false;
    }
    default: return false;
    }
}
