#pragma once
// "go": the limits of a search and the search itself, with its "info" and "bestmove" lines.
#include <cstdint>

#include "position/board.h"

inline constexpr int NO_CLOCK = -1;       // an integer that no clock reading (ms) parses to
inline constexpr int UCI_MAX_DEPTH = 100; // deeper than any search line can reach

struct GoLimits {
    int clock[2] = {NO_CLOCK, NO_CLOCK}; // wtime, btime (ms; may be negative)
    int increment[2] = {0, 0};           // winc, binc (ms)
    int movesToGo = 0;                   // 0: the rest of the game
    int depth = 0;                       // 0: none
    uint64_t nodes = 0;                  // 0: none
    int moveTime = 0;                    // ms, 0: none
    int mate = 0;                        // moves, 0: none
    int perft = 0;                       // "go perft N": counts the move tree instead; -1: no depth
    bool infinite = false;
    bool ponder = false;
    int searchMoveCount = 0;             // 0: every legal move
    Move searchMoves[MAX_MOVES];
};

// Reads the words of "go" (args, the text after the command word) in the game's position;
// an unknown word or a listed move that is not legal is reported and passed over. A number
// that does not read (or is below 0 where only a clock may be) is reported and counts as
// absent; when no limit is left then, the search gets a shallow depth. A clock field
// without the time of the side to move gives that side 0 ms.
void parseGo(const char* args, GoLimits& limits);
// Searches the game's position within the limits, reading input as it goes, and
// answers with "bestmove". False when "quit" or the end of input stopped it (no answer).
bool runGo(const GoLimits& limits);
// Installed as the search's progress handler: the currmove and counts lines of a long search.
void reportGoProgress();
