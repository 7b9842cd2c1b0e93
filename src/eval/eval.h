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

// Fills the tables above; called at the end of buildTables().
void buildEvalTables();
// The largest evaluation in absolute value: the search reads scores from MATE - 499 (16384 - 499)
// on as mates and bounds below -(MATE - 501) as mate bounds, so no evaluation may reach them.
inline constexpr int EVAL_LIMIT = 16384 - 499 - 2;
// Centipawns from White's point of view, within +-EVAL_LIMIT. randomLevel (0..5, 0 after
// "random" is off) enlarges the positional terms a little.
int evaluateWhite(const Board& pos, int randomLevel);
// The same from side's point of view. The search goes through its thread's cache instead
// (searchEvaluate).
inline int evaluate(const Board& pos, int side, int randomLevel = 0) {
    const int w = evaluateWhite(pos, randomLevel);
    return side == WHITE ? w : -w;
}
// Positional score of side's pieces and king.
int evaluateSide(const Board& pos, int side, int randomLevel = 0);
