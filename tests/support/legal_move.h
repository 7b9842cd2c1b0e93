#pragma once
// Legal moves of the side to move picked by their coordinate text, for the unit tests.
#include <cstring>

#include "game/game.h"
#include "movegen/generate.h"
#include "position/notation.h"

// The legal move of the side to move whose coordinate text is text ("e2e4", "e7e8q"); 0 when
// it is no legal move.
inline Move legalMove(const char* text) {
    MoveList list;
    generateLegal(game, game.sideToMove, list);
    for (int i = 0; i < list.count; i++) {
        char buf[8];
        formatMove(list.move[i], buf);
        if (std::strcmp(buf, text) == 0) return list.move[i];
    }
    return 0;
}
