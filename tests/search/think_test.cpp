#include <gtest/gtest.h>

#include "game/game.h"
#include "game/settings.h"
#include "position/board.h"
#include "cecp/think.h"
#include "search/root.h"

TEST(Think, TimeAllocationFollowsClockLevelAndMoveTime) {
    // t in centiseconds; levelIncrement and moveTime in milliseconds.
    struct Case { int levelMoves, increment, moveTime, ply; int64_t t; uint64_t target, budget; int nodeRate = 0; };
    const Case cases[] = {
        {0, 0, 0, 0, 30000, 5625, 28125},          // the start-up clock
        {0, 0, 5000, 0, 30000, 5000, 5000},        // "st 5"
        {0, 0, 1000, 0, 100, 590, 590},            // "st 1" and "time 100": the clock's cap
        {40, 0, 0, 0, 30000, 4390, 21950},         // 41 moves to go
        {40, 0, 0, 78, 30000, 90000, 239940},      // 2 to go: the target exceeds the cap
        {40, 0, 0, 80, 30000, 4390, 21950},        // the next control starts
        {0, 12000, 0, 0, 30000, 11625, 58125},     // half the increment is added
        {0, 0, 0, 0, -100, 1, 1},                  // a negative clock
        // A small clock keeps its last 300 ms, less half the increment: 0.02 s a move.
        {0, 20, 0, 0, 100, 28, 140},               // one second: as before
        {0, 20, 0, 0, 35, 16, 60},
        {0, 20, 0, 0, 30, 10, 10},
        {0, 20, 0, 0, 20, 1, 1},
        {-3, 0, 0, 0, 30000, 180000, 239945},      // a nonsense level counts one move
        {0, -100000, 0, 0, 30000, 239790, 239790}, // a negative target falls to the cap
        {0, 0, 0, 0, 2147483647, 402653183, 2013265915}, // a huge clock in 64 bits
        // On a node clock the move time is a node budget, set without a clock: no cap.
        {0, 0, 20000000, 0, 30000, 20000000, 20000000, 1},
        {0, 0, 0, 0, 30000, 5625, 28125, 1000},     // the clock's own share is the same
    };
    const int savedCounter = game.gameCounter;
    for (const Case& c : cases) {
        levelMoves = c.levelMoves;
        levelIncrement = c.increment;
        moveTime = c.moveTime;
        game.gameCounter = c.ply;
        nodeRate = c.nodeRate;
        uint64_t target = 0, budget = 0;
        allocateTime(c.t, target, budget);
        EXPECT_EQ(target, c.target) << "level " << c.levelMoves << " ply " << c.ply << " t " << c.t;
        EXPECT_EQ(budget, c.budget) << "level " << c.levelMoves << " ply " << c.ply << " t " << c.t;
    }
    levelMoves = levelIncrement = moveTime = nodeRate = 0;
    game.gameCounter = savedCounter;
}

TEST(Think, ShownScoresTurnMatesIntoMoves) {
    struct Case { int score, shown; };
    const Case cases[] = {{0, 0},           {-250, -250},        {15884, 15884},   {-15884, -15884},
                          {16383, 100001},  {16381, 100002},     {15885, 100250},  {-16382, -100001},
                          {-16384, -100000}, {-15885, -100249}};
    for (const Case& c : cases) EXPECT_EQ(shownScore(c.score), c.shown) << c.score;
}
