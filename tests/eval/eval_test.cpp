#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "search/searchthread.h"
#include "eval/board_setup.h"
#include "eval/eval.h"
#include "game/settings.h"
#include "position/board_support.h"

namespace {


class Evaluation : public PositionTest {
protected:
    void TearDown() override { randomLevel = 0; }
};

} // namespace

TEST_F(Evaluation, HandComputedScores) {
    struct Case {
        const char* fen;
        int randomLevel;
        int white, black; // evaluateSide of each side
        int evalWhite;    // evaluate(game, WHITE)
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, -25, -25, 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 11, -25, 36},
        // King and knight against king: no credit for the knight.
        {"8/8/8/8/4k3/8/8/4K1N1 w - - 0 1", 0, 61, 64, -3},
        // Lone king against a dark-squared bishop: pushed away from h8; with a light one,
        // drawn to it.
        {"7k/8/8/8/8/8/8/K1BN4 w - - 0 1", 0, 112, -104, 816},
        {"7k/8/8/8/8/8/8/K1NB4 w - - 0 1", 0, 108, 152, 556},
        // A passed, unsupported pawn: 16 * 130 * 130 / 10000 = 27, doubled, less 32.
        {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", 0, 54, 32, 122},
        {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", 5, 58, 32, 126},
        // A knight touching the king zone on e7: kingAttack 16 * (2 + 3) / 15 = 5.
        {"4k3/8/8/5N2/8/8/8/4K3 w - - 0 1", 0, 101, 32, 69},
        // Rook mobility 18 * 2 * 122 / 75 = 58; the rook's material counts.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 90, 32, 558},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setUp(c.fen));
        EXPECT_EQ(evaluateSide(game, WHITE, c.randomLevel), c.white);
        EXPECT_EQ(evaluateSide(game, BLACK, c.randomLevel), c.black);
        EXPECT_EQ(evaluate(game, WHITE, c.randomLevel), c.evalWhite);
        EXPECT_EQ(evaluate(game, BLACK, c.randomLevel), -c.evalWhite);
    }
}

TEST_F(Evaluation, MaterialCountsOnlyWhenTheSideAheadCanWin) {
    struct Case {
        const char* fen;
        int credited; // material added to evaluate(game, WHITE)
    } cases[] = {
        {"4k3/8/8/8/8/2n5/8/R3K3 w - - 0 1", 0},      // rook against knight
        {"4k3/8/8/8/8/2n5/P7/R3K3 w - - 0 1", 310},   // ... with a pawn
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 0},     // two knights
        {"4k2r/8/8/8/8/8/8/3QK3 w - - 0 1", 480},     // queen against rook
        {"4k3/8/8/2b5/8/8/8/4K1N1 w - - 0 1", 0},     // Black ahead by a bishop for a knight
        {"r3k3/8/8/8/8/8/8/4K3 w - - 0 1", -500},     // Black's rook
        {"4k3/p7/8/8/8/8/8/4K3 w - - 0 1", -100},     // Black's pawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setUp(c.fen));
        EXPECT_EQ(evaluate(game, WHITE) - (evaluateSide(game, WHITE) - evaluateSide(game, BLACK)), c.credited);
    }
}

// Piles of queens that no game reaches (set up here past the FEN rules) must not read as mates.
TEST_F(Evaluation, StaysInsideTheNonMateRange) {
    for (int c : {WHITE, BLACK}) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(setUp("k7/8/8/8/8/8/8/7K w - - 0 1"));
        addPieces(c, QUEEN, 0x0000FFFFFFFF0000ULL); // ranks 3 to 6
        EXPECT_EQ(evaluate(game, c), EVAL_LIMIT);
        EXPECT_EQ(evaluate(game, c ^ 1), -EVAL_LIMIT);
    }
}

TEST_F(Evaluation, MirroredPositionsScoreOpposite) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
        "2r3k1/1q3pp1/p3p2p/1p1nP3/3P4/P2Q1N1P/1P3PP1/2R3K1 b - - 0 27",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "6k1/5ppp/8/3P4/2P5/1P6/5PPP/6K1 w - - 0 1",
        "7k/8/8/8/8/8/8/K1BN4 w - - 0 1",
        "3qk3/8/8/8/8/8/8/Q3K3 w - - 0 1",
        "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 3 11",
        "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
        "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 4",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_TRUE(setUp(fen));
        const int white = evaluateSide(game, WHITE), black = evaluateSide(game, BLACK), score = evaluate(game, WHITE);
        const std::string mirror = mirrorFen(fen);
        ASSERT_TRUE(setUp(mirror)) << mirror;
        EXPECT_EQ(evaluateSide(game, BLACK), white);
        EXPECT_EQ(evaluateSide(game, WHITE), black);
        EXPECT_EQ(evaluate(game, WHITE), -score);
    }
}

TEST_F(Evaluation, CountsCallsOfEvaluateOnly) {
    ASSERT_TRUE(setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    const uint64_t before = mainThread.evals;
    mainThread.board = game;
    evaluateSide(game, WHITE);
    searchEvaluate(mainThread, WHITE);
    searchEvaluate(mainThread, BLACK);
    EXPECT_EQ(mainThread.evals - before, 2u);
}
