#pragma once
// Playing a game move and judging the position it leads to.
#include "position/board.h"

enum GameResult {
    GAME_ON = 0,
    GAME_REPETITION = 1,
    GAME_FIFTY = 2,
    GAME_MATERIAL = 3,
    GAME_STALEMATE = 4,
    GAME_WHITE_MATED = 5,
    GAME_BLACK_MATED = 6,
    GAME_PONDER_ENDS = 7, // while pondering: the predicted reply leaves no move (nothing printed)
};

// Makes m (legal, or 0 for a null move) as a game move, prints the result line when the game ended.
GameResult playMove(Move m);
