#pragma once
// Thinking on the CECP game: the engine's move, pondering and analysis, with the thinking
// lines and the move output.
#include <cstdint>

// What think leaves to the protocol loop: THINK_GO_ON when the next pass may ponder or think
// at once (the engine moved and the game goes on, or pondering ended with the engine to
// move); THINK_WAIT when the loop reads the next line first.
enum class ThinkResult { GO_ON, WAIT };

// The time since the search started that the thinking output shows, in ms: the engine's
// clock, except that a node clock ("nps") shows the processor time used.
uint64_t shownElapsedMs();

// Thinks on the game's position with t centiseconds on the clock, prints the thinking
// lines and the move, and plays it.
ThinkResult think(int t);
