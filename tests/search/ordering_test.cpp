/*
 * Checks the order in which moves are handed to the search and how a cutoff changes that order for
 * later. Moves are picked one slot at a time from a list: captures by a fixed score, quiet moves
 * by the killer of the ply and then by history. Killers and history live in mainThread, which all
 * the tests share, so they are cleared before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "eval/board_setup.h"
#include "search/ordering.h"

namespace {

class Ordering : public PositionTest {
protected:
    void SetUp() override { clearOrdering(mainThread); }
};

// Keeps the order given, which stands in for generator order and decides between moves of equal
// score.
MoveList listOf(const std::vector<Move>& moves) {
    MoveList list;
    list.count = 0;
    for (Move m : moves) list.move[list.count++] = m;
    return list;
}

} // namespace

// The number beside each move is its score: a queen taking a pawn gets 100 - 9 = 91, a knight
// taking a queen 980 - 2 = 978. Pawn and king weigh nothing, so their captures of a queen tie at
// 980.
TEST_F(Ordering, CaptureRuleTakesVictimValueLessMoverWeight) {
    // Generator order; the origin squares tell the moves apart.
    const std::vector<Move> moves = {
        packMove(0, 40, WHITE, QUEEN, 0, PAWN),     // 91
        packMove(1, 41, WHITE, PAWN, 0, PAWN),      // 100
        packMove(2, 42, WHITE, KNIGHT, 0, QUEEN),   // 978
        packMove(3, 43, WHITE, KING, 0, QUEEN),     // 980, earlier of the two
        packMove(4, 44, WHITE, PAWN, 0, QUEEN),     // 980
        packMove(52, 60, WHITE, PAWN, QUEEN, 0),    // promotion by a push: 0
        packMove(6, 46, WHITE, PAWN, 0, ENP),       // en passant: 100, after the other 100
        packMove(7, 47, WHITE, KNIGHT, 0, 0),       // quiet evasion: -2
        packMove(53, 62, WHITE, PAWN, KNIGHT, ROOK), // capturing promotion: 500
    };
    // By score this reads 980, 980, 978, 500, 100, 100, 91, 0, -2.
    const int expectedFrom[] = {3, 4, 2, 53, 1, 6, 0, 52, 7};
    MoveList list = listOf(moves);
    for (int i = 0; i < list.count; i++) EXPECT_EQ(moveFrom(pickCapture(list, i)), expectedFrom[i]) << "pick " << i;
}

TEST_F(Ordering, QuietRuleKillerFirstThenHistoryThenGeneratorOrder) {
    ASSERT_TRUE(setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    MoveList generated;
    generateLegal(game, WHITE, generated);
    ASSERT_EQ(generated.count, 20);
    // The last of the twenty moves, so it can come first only through the killer rule.
    const Move last = generated.move[19];

    // Equal history: generator order.
    MoveList list = generated;
    for (int i = 0; i < list.count; i++) EXPECT_EQ(pickQuiet(mainThread, list, i, 0), generated.move[i]) << "pick " << i;

    // The killer of this ply comes first wherever it stands; another ply's does not count.
    mainThread.killer[3] = last;
    // Copied afresh before each check, so that an earlier pick cannot affect the order it starts
    // from.
    list = generated;
    EXPECT_EQ(pickQuiet(mainThread, list, 0, 3), last);
    list = generated;
    EXPECT_EQ(pickQuiet(mainThread, list, 0, 4), generated.move[0]);

    // Otherwise the greatest history value, the earliest of equals.
    mainThread.history[generated.move[7] & 0xFFFF] = 40;
    mainThread.history[generated.move[12] & 0xFFFF] = 40;
    // A negative value has to rank below the untouched zeros; read as unsigned it would beat both
    // 40s.
    mainThread.history[generated.move[2] & 0xFFFF] = -5;
    list = generated;
    EXPECT_EQ(pickQuiet(mainThread, list, 0, 4), generated.move[7]);
    EXPECT_EQ(pickQuiet(mainThread, list, 1, 4), generated.move[12]);
}

// The expected numbers follow one rule with b = min(depth * depth, 512): the cutoff move goes from
// h to h + b - h * b / 512, the other to h - b - h * b / 512. From 100 at depth 4 that is 100 + 16
// - 3 = 113 and 100 - 16 - 3 = 81. Values thus stay within -512 to 512.
TEST_F(Ordering, CutoffUpdatesStayWithinBounds) {
    const Move cut = packMove(12, 28, WHITE, PAWN);
    const Move other = packMove(6, 21, WHITE, KNIGHT);
    struct Case {
        int start, depth, bonus, penalty;
    } cases[] = {
        {0, 3, 9, -9},
        {100, 4, 113, 81},     // 100 * 16 / 512 = 3
        {-100, 4, -81, -113},  // truncated toward zero: -3
        {0, 22, 484, -484},
        {0, 23, 512, -512},    // the bonus is capped at 512
        {512, 30, 512, -512},
        {-512, 30, 512, -512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " depth " << c.depth);
        // Without this the killer left by the row before would satisfy the last check.
        clearOrdering(mainThread);
        mainThread.history[cut & 0xFFFF] = c.start;
        mainThread.history[other & 0xFFFF] = c.start;
        // The cutoff move is itself in the list of tried moves and must get the bonus without the
        // penalty.
        updateQuietCutoff(mainThread, cut, 5, c.depth, listOf({other, cut}));
        EXPECT_EQ(mainThread.history[cut & 0xFFFF], c.bonus);
        EXPECT_EQ(mainThread.history[other & 0xFFFF], c.penalty);
        EXPECT_EQ(mainThread.killer[5], cut);
    }

    // A capture or promotion changes neither table.
    clearOrdering(mainThread);
    // The quiet move tried earlier must not be penalized either, which is why its history is
    // checked.
    updateQuietCutoff(mainThread, packMove(12, 21, WHITE, PAWN, 0, KNIGHT), 5, 8, listOf({other}));
    updateQuietCutoff(mainThread, packMove(52, 60, WHITE, PAWN, KNIGHT, 0), 5, 8, listOf({other}));
    EXPECT_EQ(mainThread.killer[5], 0);
    EXPECT_EQ(mainThread.history[other & 0xFFFF], 0);
}
