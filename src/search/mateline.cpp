#include "search/mateline.h"

#include "position/makemove.h"
#include "search/draw.h"
#include "search/search.h"

void extendMateLine(int score) {
    if (stopSearch != 0) return;
    int plies = 0; // to the mate, the mating move included
    if (score >= MATE_SHOWN_BOUND) plies = MATE - score;
    else if (score <= -MATE_SHOWN_BOUND) plies = MATE + score;
    if (plies <= 0) return;
    if (plies > MAX_PLY - 1) plies = MAX_PLY - 1;

    Move* line = pv[0];
    uint64_t keys[MAX_PLY];
    int side = sideToMove;
    int made = 0;
    keys[0] = fullKey(side);
    for (; made < plies; made++) {
        Move m = line[made] != 0 ? legalPvMove(side, made) : legalTableMove(side);
        if (m == 0) break;
        makeMove(m, side);
        side ^= 1;
        const uint64_t key = fullKey(side);
        bool repeated = false;
        for (int i = 0; i <= made && !repeated; i++) repeated = keys[i] == key;
        if (repeated) {
            side ^= 1;
            unmakeMove(m, side);
            break;
        }
        line[made] = m;
        keys[made + 1] = key;
    }
    line[made] = 0;
    for (int i = made - 1; i >= 0; i--) {
        side ^= 1;
        unmakeMove(line[i], side);
    }
}
