#include "position/board.h"

Position pos;
int sideToMove;
int stateFlags;
int gameCounter;
uint64_t undoStack[GAME_PLIES];
uint64_t keyHistory[GAME_PLIES];
int setupPly;
