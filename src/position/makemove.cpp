#include "position/makemove.h"
#include "search/search.h"

void doMove(Move m, int side, int sign) { doMoveInline(m, side, sign); }

void makeMove(Move m, int side) {
    undoStack[gameCounter & PLY_MASK] = undoEntry(m);
    stateFlags &= 0x3c0;
    // Neither field may carry into the next: the fifty-move count stops at 127 and the ply
    // wraps within the GAME_PLIES entries of the stacks.
    const int fifty = fiftyCount() < 127 ? fiftyCount() + 1 : 127;
    gameCounter = fifty << 10 | ((gameCounter + 1) & PLY_MASK);
    if (m) doMoveInline(m, side, 1);
}

void unmakeMove(Move m, int side) {
    uint64_t e = undoStack[((gameCounter & PLY_MASK) - 1) & PLY_MASK];
    if (m) doMoveInline(m, side, -1);
    restoreStateWords(e);
}

void takeBack() {
    int ply = gameCounter & PLY_MASK;
    // Entries below the set-up ply belong to no move of this game.
    if (ply == 0 || ply <= setupPly) return;
    sideToMove ^= 1;
    uint64_t e = undoStack[ply - 1];
    Move m = Move((e >> 27) & 0x3fffff);
    if (m) doMoveInline(m, sideToMove, -1);
    restoreStateWords(e);
    for (int i = MAX_PLY - 1; i > 0; --i) pv[0][i] = pv[0][i - 1];
    pv[0][0] = m;
}
