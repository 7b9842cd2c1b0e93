/*
 * Keeps a game in globals and copies it whole into a BoardState and back.
 */
#include "position/board.h"

#include <cstring>

THREAD_STATE constinit Position pos{};
// Distinct from the member of the same name inside pos, so assigning pos leaves it unchanged.
THREAD_STATE constinit int sideToMove{};
THREAD_STATE constinit int stateFlags{};
THREAD_STATE constinit int gameCounter{};
THREAD_STATE constinit uint64_t undoStack[GAME_PLIES]{};
THREAD_STATE constinit uint64_t keyHistory[GAME_PLIES]{};
THREAD_STATE constinit int setupPly{};

void saveBoard(BoardState& s) {
    s.pos = pos;
    s.sideToMove = sideToMove;
    s.stateFlags = stateFlags;
    s.gameCounter = gameCounter;
    s.setupPly = setupPly;
    // Copies all 1024 entries, 8192 bytes, whatever the ply.
    std::memcpy(s.undoStack, undoStack, sizeof undoStack);
    std::memcpy(s.keyHistory, keyHistory, sizeof keyHistory);
}

// Must mirror saveBoard item for item, or state from two games would mix.
void loadBoard(const BoardState& s) {
    pos = s.pos;
    sideToMove = s.sideToMove;
    stateFlags = s.stateFlags;
    gameCounter = s.gameCounter;
    setupPly = s.setupPly;
    std::memcpy(undoStack, s.undoStack, sizeof undoStack);
    std::memcpy(keyHistory, s.keyHistory, sizeof keyHistory);
}
