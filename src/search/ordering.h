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

// The continuation rows of a node: of the moves one and two plies before it, or
// NO_CONTINUATION where there is none (the null move, above the root).
extern const ContinuationRow NO_CONTINUATION;
// A quiet move's value under the network: its history and its two continuation entries.
inline int quietValue(const SearchThread& t, Move m, const int16_t* c1, const int16_t* c2) {
    const int i = pieceIndex(m);
    return t.history[m & 0xFFFF] + c1[i] + c2[i];
}
// The quietValue of each move of list, into scores (one per move, in list order).
void scoreQuiets(const SearchThread& t, const MoveList& list, int* scores, const int16_t* c1, const int16_t* c2);
// pickQuiet by the scores scoreQuiets gave, which move along with their moves.
Move pickQuietScored(const SearchThread& t, MoveList& list, int* scores, int i, int ply);
// The continuation entries of a quiet cutoff, as updateQuietCutoff does for history, in the
// rows given (a row may be null: none).
void updateContinuation(int16_t* c1, int16_t* c2, Move m, int d, const MoveList& quietsMade);
// Clears t's continuation tables, and its correction tables.
void clearContinuation(SearchThread& t);
void clearCorrection(SearchThread& t);
