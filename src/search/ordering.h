#pragma once
// Move ordering: selection by the capture rule and the quiet rule, killer and history tables.
#include "movegen/generate.h"

// Per search thread.
extern THREAD_STATE constinit Move killer[MAX_PLY];
extern THREAD_STATE constinit int history[65536]; // by the low 16 bits of a move, within -512..512

// Selects the best move of list positions i.. by the capture rule, swaps it to position i.
Move pickCapture(MoveList& list, int i);
// Same by the quiet rule: the killer of this ply first, then the greatest history value.
Move pickQuiet(MoveList& list, int i, int ply);
// A quiet move cut off at depth d: it becomes the killer and gets the history bonus; the
// quiet moves made before it at the node (those in quietsMade other than it) get the penalty.
void updateQuietCutoff(Move m, int ply, int d, const MoveList& quietsMade);
// Clears both tables.
void clearOrdering();
