#include "movegen/perft.h"
#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "movegen/movecount.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "system/lines.h"

#include <cstdio>

namespace {

// Input is tested only at nodes with at least this many plies below them: one system call
// per node just above the leaves would cost more than the counting itself. Only a line
// that waits stops a count; an input that has ended lets it run to its end.
constexpr int POLL_DEPTH = 3;
bool stopsForInput = true;

MoveList& generateAll(Position& pos, int side, MoveList& list) {
    const Square k = pos.kingSquare[side];
    const Bitboard checkers = attackersOf(pos, k, side);
    const Bitboard pinned = pinnedPieces(pos, k, side ^ 1);
    list.count = 0;
    if (checkers) {
        generateEvasions(pos, checkers, ~pinned, side, k, list);
    } else {
        generateCaptures(pos, side, k, pinned, list);
        generateQuiets(pos, side, k, pinned, list);
    }
    return list;
}

// depth >= 2. The moves of the last ply are counted without being written out, unless
// generateLeaves asks for the whole lists there (to time the generators themselves).
uint64_t count(Position& pos, int side, int depth, int divide, int generateLeaves) {
    MoveList list;
    const int n = generateAll(pos, side, list).count;
    if (depth >= POLL_DEPTH && stopsForInput && lineWaiting()) return uint64_t(n);
    if (n < 1) return 0;
    --depth;
    uint64_t sum = 0;
    MoveList list2;
    for (int i = 0; i < n; ++i) {
        const Move m = list.move[i];
        // Counting reads only the boards and the state word: the undo entry and the ply
        // counter that a game move keeps are not needed here.
        const int gc = pos.gameCounter, sf = pos.stateFlags;
        pos.stateFlags &= 0x3c0;
        doMoveInline(pos, m, side, 1);
        uint64_t c;
        if (depth > 1) c = count(pos, side ^ 1, depth, 0, generateLeaves);
        else if (generateLeaves) c = uint64_t(generateAll(pos, side ^ 1, list2).count);
        else c = uint64_t(countLegalMoves(pos, side ^ 1));
        if (divide) {
            char text[8];
            formatMove(m, text);
            std::printf("%s %llu\n", text, (unsigned long long)c);
        }
        doMoveInline(pos, m, side, -1);
        pos.gameCounter = gc;
        pos.stateFlags = sf;
        sum += c;
    }
    return sum;
}

} // namespace

uint64_t perft(Position& pos, int side, int depth, int divide) {
    if (depth <= 0) return 0;
    if (depth == 1) return uint64_t(countLegalMoves(pos, side));
    return count(pos, side, depth, divide, 0);
}

uint64_t perftWhole(Position& pos, int side, int depth) {
    stopsForInput = false;
    const uint64_t n = perft(pos, side, depth, 0);
    stopsForInput = true;
    return n;
}

uint64_t perftGenerated(Position& pos, int side, int depth) {
    if (depth <= 0) return 0;
    MoveList list;
    if (depth == 1) return uint64_t(generateAll(pos, side, list).count);
    return count(pos, side, depth, 0, 1);
}

void perftReport(Position& pos, int side, int depth) {
    const int pending = lineWaiting();
    const uint64_t n = perft(pos, side, depth, 0);
    std::printf("Depth: %d Nodes: %lld%c\n", depth, (long long)n, pending ? '+' : ' ');
}
