// Quiescence search: captures (every evasion in check) until the position is quiet.
#include "search/quiesce.h"

#include "eval/eval.h"
#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "movegen/see.h"
#include "position/makemove.h"
#include "search/ordering.h"
#include "search/score.h"
#include "search/search.h"
#include "search/threads.h"

// Evaluations become scores here: none may read as a mate or a mate bound.
static_assert(EVAL_LIMIT < MATE_SHOWN_BOUND && -EVAL_LIMIT >= MATE_GATE);

int quiesce(SearchThread& t, Bitboard checkers, int side, int ply, int alpha, int beta) {
    Position& pos = t.board;
    if (ply >= MAX_PLY - 1) return searchEvaluate(t, side); // even in check

    int best = -MATE;
    bool standPat = false;
    if (!checkers) {
        const int m = side == WHITE ? pos.materialScore : -pos.materialScore;
        if (m - t.prm->quiesceMaterialCut >= beta) return beta; // far above beta on material alone
        if (m + t.prm->quiesceHopeless > alpha) { // else hopeless: no need to evaluate
            const int e = searchEvaluate(t, side);
            standPat = true;
            if (e > alpha) {
                if (e >= beta) return beta;
                alpha = e;
            }
            best = e;
        }
    }

    const Square k = pos.kingSquare[side];
    const Bitboard pinned = pinnedPieces(pos, k, side ^ 1);
    MoveList list;
    list.count = 0;
    if (checkers) {
        generateEvasions(pos, checkers, ~pinned, side, k, list);
        if (list.count == 0) return ply - MATE;
    } else {
        generateCaptures(pos, side, k, pinned, list);
        if (list.count == 0) return standPat ? best : searchEvaluate(t, side);
    }

    const Board saved = pos;
    for (int i = 0; i < list.count; i++) {
        const Move mv = pickCapture(list, i);
        // Only a capturer worth more than its victim can lose the trade.
        if (!checkers && movePromotion(mv) == 0 && PIECE_VALUE[movePiece(mv)] > PIECE_VALUE[moveCaptured(mv)] &&
            staticExchange(pos, mv) < 0)
            continue;

        makeMove(pos, mv, side);
        netPush(t, mv, side);
        const Bitboard childCheckers = attackersOf(pos, pos.kingSquare[side ^ 1], side ^ 1);
        // The capture tree below one search node can be huge in a crowded position (many
        // queens): input and clock are looked at here too.
        if ((++t.qnodes & 0x1FFF) == 0) pollInputAndClock(t);
        const int v = t.stop != 0 ? 0 : -quiesce(t, childCheckers, side ^ 1, ply + 1, -beta, -alpha);
        restoreStateWords(pos, pos.undoStack[(gamePly(pos) - 1) & PLY_MASK]);
        static_cast<Board&>(pos) = saved;
        netPop(t);
        // A stopped search discards every score from here up.
        if (t.stop != 0) return alpha;

        if (v > best) {
            best = v;
            if (v > alpha) {
                if (v >= beta) return beta;
                alpha = v;
            }
        }
    }
    if (best > -MATE) return best;
    return searchEvaluate(t, side);
}
