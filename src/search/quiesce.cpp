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

THREAD_STATE constinit uint64_t qnodes{};

int quiesce(Bitboard checkers, int side, int ply, int alpha, int beta) {
    if (ply >= MAX_PLY - 1) return evaluate(side); // even in check

    int best = -MATE;
    bool standPat = false;
    if (!checkers) {
        const int m = side == WHITE ? pos.materialScore : -pos.materialScore;
        if (m - 125 >= beta) return beta; // far above beta on material alone
        if (m + 85 > alpha) {             // else hopeless: no need to evaluate
            const int e = evaluate(side);
            standPat = true;
            if (e > alpha) {
                if (e >= beta) return beta;
                alpha = e;
            }
            best = e;
        }
    }

    const Square k = pos.kingSquare[side];
    const Bitboard pinned = pinnedPieces(k, side ^ 1);
    MoveList list;
    list.count = 0;
    if (checkers) {
        generateEvasions(checkers, ~pinned, side, k, list);
        if (list.count == 0) return ply - MATE;
    } else {
        generateCaptures(side, k, pinned, list);
        if (list.count == 0) return standPat ? best : evaluate(side);
    }

    const Position saved = pos;
    for (int i = 0; i < list.count; i++) {
        const Move mv = pickCapture(list, i);
        // Only a capturer worth more than its victim can lose the trade.
        if (!checkers && movePromotion(mv) == 0 && PIECE_VALUE[movePiece(mv)] > PIECE_VALUE[moveCaptured(mv)] &&
            staticExchange(mv) < 0)
            continue;

        makeMove(mv, side);
        const Bitboard childCheckers = attackersOf(pos.kingSquare[side ^ 1], side ^ 1);
        // The capture tree below one search node can be huge in a crowded position (many
        // queens): input and clock are looked at here too.
        if ((++qnodes & 0x1FFF) == 0) pollInputAndClock();
        const int v = stopSearch != 0 ? 0 : -quiesce(childCheckers, side ^ 1, ply + 1, -beta, -alpha);
        restoreStateWords(undoStack[(gamePly() - 1) & PLY_MASK]);
        pos = saved;
        // A stopped search discards every score from here up.
        if (stopSearch != 0) return alpha;

        if (v > best) {
            best = v;
            if (v > alpha) {
                if (v >= beta) return beta;
                alpha = v;
            }
        }
    }
    if (best > -MATE) return best;
    return evaluate(side);
}
