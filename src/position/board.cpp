#include "position/board.h"

THREAD_STATE constinit Position pos{};
THREAD_STATE constinit int sideToMove{};
THREAD_STATE constinit int stateFlags{};
THREAD_STATE constinit int gameCounter{};
THREAD_STATE constinit uint64_t undoStack[GAME_PLIES]{};
THREAD_STATE constinit uint64_t keyHistory[GAME_PLIES]{};
THREAD_STATE constinit int setupPly{};
