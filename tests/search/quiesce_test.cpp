/*
 * Checks the capture search by its score, by the work it does and by the state it leaves behind.
 * Each test sets up a FEN in game, copies it to mainThread.board and calls quiesce() there. Two
 * counters of mainThread, evals and qnodes, show what the score alone cannot: whether the
 * evaluation was skipped and whether a capture was tried. Since they keep running, the tests
 * compare them with a reading taken just before the call.
 */
#include <gtest/gtest.h>

#include "game/game.h"
#include "eval/board_setup.h"
#include "eval/eval.h"
#include "movegen/attacks.h"
#include "search/quiesce.h"

namespace {

class Quiescence : public PositionTest {
protected:
    // Reads mainThread.board, so the position has to be copied there before this is called.
    static Bitboard checkersOf(int side) { return attackersOf(mainThread.board, mainThread.board.kingSquare[side], side); }
};

// Where the expected score comes from: evaluate() on the same position, the row's beta, or the
// number written in the row.
enum Expect { EVAL, BETA, VALUE };

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

} // namespace

// The material margin is pinned from both sides: a lone queen is worth 980, and 980 - 125 = 855,
// so beta 855 is returned without evaluating, while beta 856 takes one evaluation to reach the
// same result. Mate scores count from the root, hence 3 - MATE at ply 3.
TEST_F(Quiescence, ScoresAndEvaluationCalls) {
    struct Case {
        const char* what;
        const char* fen;
        int ply, alpha, beta;
        Expect expect;
        int value;       // for VALUE
        int evalCalls;   // how often evaluate() runs
    } cases[] = {
        {"checkmated at ply 3", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 3, -MATE, MATE, VALUE, 3 - MATE, 0},
        {"checkmated at ply 0", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 0, -100, 100, VALUE, -MATE, 0},
        {"ply 127 evaluates even in check", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 127, -MATE, MATE, EVAL, 0, 1},
        {"no capture: stand pat below alpha", START, 1, 50, 200, EVAL, 0, 1},
        {"hopeless on material: evaluated once at the end", START, 1, 100, 200, EVAL, 0, 1},
        {"stand pat at beta", START, 1, -200, 0, BETA, 0, 1},
        {"125 above beta on material: no evaluation", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1, 0, 855, BETA, 0, 0},
        {"one short of the margin", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1, 0, 856, BETA, 0, 1},
        {"margin from Black's side", "3qk3/8/8/8/8/8/8/4K3 b - - 0 1", 1, 0, 855, BETA, 0, 0},
        {"winning capture fails hard", "4k3/8/8/3r4/8/8/3R4/4K3 w - - 0 1", 1, -50, 50, BETA, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(setUp(c.fen));
        mainThread.board = game;
        const int side = mainThread.board.sideToMove;
        const int e = evaluate(mainThread.board, side);
        // Read after the test's own evaluate(), so the difference covers quiesce() alone.
        const uint64_t before = mainThread.evals;
        const int v = quiesce(mainThread, checkersOf(side), side, c.ply, c.alpha, c.beta);
        // A BETA row wants beta itself, not a higher score: winning the rook is worth far more
        // than 50, yet 50 must come back.
        EXPECT_EQ(v, c.expect == EVAL ? e : c.expect == BETA ? c.beta : c.value);
        EXPECT_EQ(mainThread.evals - before, uint64_t(c.evalCalls));
    }
}

// The rows come in contrasts: the same queen capture with and without a defending pawn, and a push
// to the seventh rank against a promotion, which is tried even on a defended square. In the last
// row the loss is only 20, the bishop's value over the knight's, and that is already enough to
// skip the capture.
TEST_F(Quiescence, SkipsOnlyLosingCapturesByTheMoreValuablePiece) {
    struct Case {
        const char* what;
        const char* fen;
        bool searched; // is the one move of the capture list made?
    } cases[] = {
        {"queen takes a pawn that a pawn defends", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", false},
        {"queen takes an undefended pawn", "4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", true},
        {"pawn to the seventh rank, lost to a bishop", "4k3/8/2P5/b7/8/8/8/4K3 w - - 0 1", false},
        {"promotion onto a defended square", "4k3/2P5/b7/8/8/8/8/4K3 w - - 0 1", true},
        {"bishop takes a knight that a pawn defends: loses 20", "4k3/8/2p5/3n4/8/8/6B1/4K3 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(setUp(c.fen));
        mainThread.board = game;
        const uint64_t before = mainThread.qnodes;
        // The window is fully open, so that the row does not hinge on a narrow alpha or beta
        // ending the node before its move is considered.
        quiesce(mainThread, 0, WHITE, 1, -MATE, MATE);
        if (c.searched)
            EXPECT_GT(mainThread.qnodes, before);
        else
            EXPECT_EQ(mainThread.qnodes, before);
    }
}

// Moves are made and taken back on the one board, so whatever is not restored would spoil the rest
// of the search.
TEST_F(Quiescence, LeavesThePositionAsItFoundIt) {
    // Chosen for state that is hard to restore: castling rights on both sides, an en passant
    // square on e6, and pawns one step from promotion.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 4",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_TRUE(setUp(fen));
        mainThread.board = game;
        // A full copy taken before the search; the fields are then compared one by one, so a
        // failure names the one that changed.
        const Board saved = mainThread.board;
        const int flags = mainThread.board.stateFlags, counter = mainThread.board.gameCounter;
        const int first = quiesce(mainThread, checkersOf(mainThread.board.sideToMove), mainThread.board.sideToMove, 0, -MATE, MATE);
        EXPECT_EQ(mainThread.board.hashKey, saved.hashKey);
        EXPECT_EQ(mainThread.board.occupied, saved.occupied);
        EXPECT_EQ(mainThread.board.materialScore, saved.materialScore);
        EXPECT_EQ(mainThread.board.kingSquare[WHITE], saved.kingSquare[WHITE]);
        EXPECT_EQ(mainThread.board.kingSquare[BLACK], saved.kingSquare[BLACK]);
        EXPECT_EQ(mainThread.board.pieceWeight[WHITE], saved.pieceWeight[WHITE]);
        EXPECT_EQ(mainThread.board.pieceWeight[BLACK], saved.pieceWeight[BLACK]);
        for (int c = 0; c < 2; c++) EXPECT_EQ(mainThread.board.colourBoard[c], saved.colourBoard[c]);
        for (int k = 0; k < 8; k++) EXPECT_EQ(mainThread.board.pieceBoard[k], saved.pieceBoard[k]);
        EXPECT_EQ(mainThread.board.stateFlags, flags);
        EXPECT_EQ(mainThread.board.gameCounter, counter);
        // A second run from the restored board has to give the same score, which would also expose
        // a change that the comparisons above do not cover.
        EXPECT_EQ(quiesce(mainThread, checkersOf(mainThread.board.sideToMove), mainThread.board.sideToMove, 0, -MATE, MATE), first);
    }
}
