#include "position/board.h"

thread_local constinit Position pos{};
thread_local constinit int sideToMove{};
thread_local constinit int stateFlags{};
thread_local constinit int gameCounter{};
thread_local constinit uint64_t undoStack[GAME_PLIES]{};
thread_local constinit uint64_t keyHistory[GAME_PLIES]{};
thread_local constinit int setupPly{};
