/*
 * Plays the line on the thread's own board, carries on with table moves up to the mate's length,
 * then takes every move back so that the board is the root again.
 */
#include "search/mateline.h"

#include "position/fen.h"
#include "position/makemove.h"
#include "search/draw.h"
#include "search/search.h"

void extendMateLine(SearchThread& t, int score) {
    if (t.stop != 0) return;
    int plies = 0; // to the mate, the mating move included
    if (score >= MATE_SHOWN_BOUND) plies = MATE - score;
    else if (score <= -MATE_SHOWN_BOUND) plies = MATE + score;
    if (plies <= 0) return;
    // The cap leaves room for the closing 0 in line and for keys[made + 1].
    if (plies > MAX_PLY - 1) plies = MAX_PLY - 1;

    Position& pos = t.board;
    Move* line = t.pv[0];
    uint64_t keys[MAX_PLY];
    int side = pos.sideToMove;
    int made = 0;
    keys[0] = fullKey(pos, side);
    for (; made < plies; made++) {
        Move m = line[made] != 0 ? legalPvMove(pos, t, side, made) : legalTableMove(pos, side);
        if (m == 0) break;
        makeMove(pos, m, side);
        side ^= 1;
        const uint64_t key = fullKey(pos, side);
        bool repeated = false;
        for (int i = 0; i <= made && !repeated; i++) repeated = keys[i] == key;
        // The repeating move is taken back and left out, so the line ends before it.
        if (repeated) {
            side ^= 1;
            unmakeMove(pos, m, side);
            break;
        }
        line[made] = m;
        keys[made + 1] = key;
    }
    line[made] = 0;
    for (int i = made - 1; i >= 0; i--) {
        side ^= 1;
        unmakeMove(pos, line[i], side);
    }
}
