/*
 * Checks that popLowest removes each bit it returns and gives 64 for an empty board.
 */
#include <gtest/gtest.h>
#include "position/board.h"

TEST(Board, PopLowestWalksLowestFirstAndEndsAt64) {
    Bitboard b = (Bitboard(1) << 5) | (Bitboard(1) << 40);
    EXPECT_EQ(popLowest(b), 5);
    EXPECT_EQ(popLowest(b), 40);
    EXPECT_EQ(popLowest(b), 64);
    EXPECT_EQ(b, 0u);
}
