#pragma once
// Iterative deepening, time allocation, thinking output and the engine's move.
#include <cstdint>

// Time target and hard limit in ms for t centiseconds left, from the level settings.
void allocateTime(int64_t t, uint64_t& target, uint64_t& budget);
// Thinks on the position on the board; see the result codes of the main loop.
int think(int t);
// One iteration of depth d at the root with the aspiration windows around the last score.
int searchIteration(uint64_t rootCheckers, int d, int lastScore);
// Converts a search score to the score shown in thinking lines (mates as 100000 + moves).
int shownScore(int score);
