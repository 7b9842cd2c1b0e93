#include "position/makemove.h"

void doMove(Position& p, Move m, int side, int sign) { doMoveInline(p, m, side, sign); }

bool takeBack(Position& p, Move& taken) {
    int ply = p.gameCounter & PLY_MASK;
    // Entries below the set-up ply belong to no move of this game.
    if (ply == 0 || ply <= p.setupPly) return false;
    p.sideToMove ^= 1;
    uint64_t e = p.undoStack[ply - 1];
    Move m = Move((e >> 27) & ((1 << MOVE_BITS) - 1));
    if (m) doMoveInline(p, m, p.sideToMove, -1);
    restoreStateWords(p, e);
    taken = m;
    return true;
}
