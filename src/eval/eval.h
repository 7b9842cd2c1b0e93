#pragma once
// Static evaluation and its tables.
#include "position/board.h"

extern Bitboard rankMask[8];
extern Bitboard fileMask[8];
extern Bitboard mobilitySquares;
extern int kingCentre[64];
extern int kbnCorner[64];
extern Bitboard lightSquares;
extern uint64_t passedBase[2][64];
extern Bitboard pawnSupport[2][64];
extern Bitboard frontSpan[2][64];
// Per search thread: a helper takes the main thread's level when it starts.
extern THREAD_STATE constinit uint64_t evals;    // calls of evaluate()
extern THREAD_STATE constinit int randomLevel;   // 0..5 added to every evaluation after "random"; 0 = off

// Fills the tables above; called at the end of buildTables().
void buildEvalTables();
// The largest evaluation in absolute value: the search reads scores from MATE - 499 (16384 - 499)
// on as mates and bounds below -(MATE - 501) as mate bounds, so no evaluation may reach them.
inline constexpr int EVAL_LIMIT = 16384 - 499 - 2;
// Centipawns from side's point of view, within +-EVAL_LIMIT; counts evals.
int evaluate(int side);
// Positional score of side's pieces and king.
int evaluateSide(int side);
