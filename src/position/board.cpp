#include "position/board.h"

Position pos;
int sideToMove;
int stateFlags;
int gameCounter;
uint64_t undoStack[1024];
uint64_t keyHistory[1024];
int setupPly;
