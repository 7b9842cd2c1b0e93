#pragma once
// The line shown behind a mate score, completed from the table.
#include "search/searchthread.h"

// After a completed search of a root line (t.stop 0) whose score is a mate, extends
// t.pv[0], the line from t's board (the root) with its side to move, by the table's moves
// up to the mate's length: table cut-offs end the searched line early, and a line behind a
// mate score is expected to end in the mate. Both protocols' lines pass through it. Each
// added move is the entry's move of the position reached, while it is legal there and no
// position of the line comes again. Nothing the search reads changes but t.pv[0] past its
// first move.
void extendMateLine(SearchThread& t, int score);
