#pragma once
// Several best lines at once. Line k is the best line of the root without the first moves
// of lines 1..k-1, searched to the same depth in the usual way; line 1 is the search of a
// single line, move for move. The root driver searches through it, and the protocols
// print its lines.
#include "search/search.h"

inline constexpr int MAX_MULTI_PV = 256;

// The lines wanted, 1..MAX_MULTI_PV; 1 (the default) is the search of one line.
extern int multiPv;
// Sets multiPv, clamped, and the side table the later lines search in. Never call it
// during a search (it allocates).
void setMultiPv(int k);

// One line of an iteration.
struct RootLine {
    int score;           // as shown: never above the line before it
    int bound;           // BOUND_EXACT, or BOUND_LOWER when the line's own score was higher
                         // than the line before it, whose score it then shows
    int ownScore;        // the line's search result, which centres its next window
    Move moves[MAX_PLY]; // ended by 0
};

// Root moves an analysis leaves out, for the position p; a new position starts with none.
// m == 0 stands for every legal move.
void excludeRootMove(Position& p, Move m, bool excluded);
void clearExcludedRootMoves();

// Readies the lines for a search of t's board, the root that beginSearch set up. The root
// may search the legal moves that listed holds (all of them when listedCount is 0), less
// the excluded ones when leaveOutExcluded; t's rootMoves and rootMoveCount are set to
// match. Returns the number of lines to search, multiPv or as many as there are moves, 0
// when no move is left. When the endgame tables hold the root, only the moves that keep
// its outcome are allowed.
int beginRootLines(SearchThread& t, const Move* listed, int listedCount, bool leaveOutExcluded);
// One iteration of depth d: line 1 with lastScore as searchIteration has it, then each
// further line from its own last score. Returns line 1's score and leaves line 1's line in
// t.pv[0], as the search of one line does.
int searchRootLines(SearchThread& t, Bitboard rootCheckers, int d, int lastScore);
// The lines of the last iteration: rootLinesDone of them finished (fewer than
// rootLineCount when the search stopped during it).
extern int rootLineCount;
extern int rootLinesDone;
extern const RootLine* rootLines;
// The line being searched, from 0.
extern int searchingLine;
