#pragma once
// Move ordering: selection by the capture rule and the quiet rule, killer and history tables.
#include "movegen/generate.h"
#include "search/searchthread.h"

// Selects the best move of list positions i.. by the capture rule, swaps it to position i.
Move pickCapture(MoveList& list, int i);
// Same by the quiet rule: the killer of this ply first, then the greatest history value.
Move pickQuiet(const SearchThread& t, MoveList& list, int i, int ply);
// A quiet move cut off at depth d: it becomes the killer and gets the history bonus; the
// quiet moves made before it at the node (those in quietsMade other than it) get the penalty.
void updateQuietCutoff(SearchThread& t, Move m, int ply, int d, const MoveList& quietsMade);
// Clears t's killers and history.
void clearOrdering(SearchThread& t);
