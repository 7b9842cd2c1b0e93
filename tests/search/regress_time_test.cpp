#include <gtest/gtest.h>

#include <climits>

#include "game/game.h"
#include "game/book.h"
#include "game/settings.h"
#include "position/fen.h"
#include "position/init.h"
#include "cecp/think.h"
#include "search/root.h"

// "level" takes any number for the moves per control; the moves still to go were computed
// in int and overflowed for the largest, turning "very many moves to go" into "one".
TEST(RegressTime, HugeMovesPerControlGiveTheSmallestShare) {
    initEngineTables();
    ASSERT_TRUE(setupGame(START_FEN, 0));
    const int oldMoves = levelMoves, oldInc = levelIncrement, oldTime = moveTime;
    levelIncrement = 0;
    moveTime = 0;
    uint64_t target1000, budget1000, targetMax, budgetMax;
    levelMoves = 1000;
    allocateTime(30000, target1000, budget1000);
    levelMoves = INT_MAX;
    allocateTime(30000, targetMax, budgetMax);
    EXPECT_LE(targetMax, target1000);
    EXPECT_LE(budgetMax, budget1000);
    levelMoves = oldMoves, levelIncrement = oldInc, moveTime = oldTime;
}
