#pragma once
// Move ordering: selection by the capture rule and the quiet rule, killer and history tables.
#include "movegen/generate.h"

// Per search thread.
extern THREAD_STATE constinit Move killer[MAX_PLY];
extern THREAD_STATE constinit int history[65536]; // by the low 16 bits of a move, within -512..512

// Counts the changes to history (updateQuietCutoff, clearOrdering); per search thread.
extern THREAD_STATE constinit uint64_t historyVersion;

// The history values of a quiet list's moves, kept beside the list. Picking reads the table
// afresh only when it changed since the last pick: at most nodes no cut-off below them
// touches it, and the table is too large for the cache where the list's own copy stays.
struct QuietScores {
    uint64_t version = ~uint64_t(0); // historyVersion when value[] was read, none at first
    int value[MAX_MOVES];
};

// Selects the best move of list positions i.. by the capture rule, swaps it to position i.
Move pickCapture(MoveList& list, int i);
// Same by the quiet rule: the killer of this ply first, then the greatest history value.
Move pickQuiet(MoveList& list, int i, int ply);
// The same pick over a list whose values are kept in scores, which must come with the list
// from its first pick on. After it, scores.value[i] is the history value of the move picked.
Move pickQuiet(MoveList& list, QuietScores& scores, int i, int ply);
// A quiet move cut off at depth d: it becomes the killer and gets the history bonus; the
// quiet moves made before it at the node (those in quietsMade other than it) get the penalty.
void updateQuietCutoff(Move m, int ply, int d, const MoveList& quietsMade);
// Clears both tables.
void clearOrdering();
