#pragma once
// Iterative deepening, time allocation, thinking output and the engine's move.
#include <cstdint>

// Time target and hard limit in ms for t centiseconds left, from the level settings.
void allocateTime(int64_t t, uint64_t& target, uint64_t& budget);
// What think leaves to the protocol loop: THINK_GO_ON when the next pass may ponder or think
// at once (the engine moved and the game goes on, or pondering ended with the engine to
// move); THINK_WAIT when the loop reads the next line first.
enum class ThinkResult { GO_ON, WAIT };

// The time since the search started that the thinking output shows, in ms: the engine's
// clock, except that a node clock ("nps") shows the processor time used.
uint64_t shownElapsedMs();
// The iteration being searched and the number of legal moves at its root, for the status line.
extern int iterationDepth;
extern int rootMovesTotal;

// Thinks on the position on the board with t centiseconds on the clock, prints the thinking
// lines and the move, and plays it.
ThinkResult think(int t);
// One iteration of depth d at the root with the aspiration windows around the last score.
int searchIteration(uint64_t rootCheckers, int d, int lastScore);
// Converts a search score to the score shown in thinking lines (mates as 100000 + moves).
int shownScore(int score);
