/*
 * Sets up small positions in the shared game and checks the attack, pin and line queries against
 * fixed answers. The colour passed to isAttacked and attackersOf is the side under attack, so
 * WHITE asks about Black's pieces. Line classes need two squares and no position.
 */
#include <gtest/gtest.h>
#include "game/game.h"
#include "movegen/attacks.h"
#include "position/board_support.h"

TEST(Attacks, AttackedSquaresAndAttackers) {
    initEngineTables();
    ASSERT_TRUE(setupGame("8/8/8/8/8/3k4/8/4K2r w - - 0 1", 0));
    // The enemy king attacks, but is never listed as an attacker.
    EXPECT_EQ(isAttacked(game, sq("d2"), WHITE), 1);
    EXPECT_EQ(attackersOf(game, sq("d2"), WHITE), 0u);
    EXPECT_EQ(attackersOf(game, sq("e1"), WHITE), squares({"h1"}));
    // Squares behind the king on the rook's line are covered only with the king lifted.
    EXPECT_EQ(isAttacked(game, sq("d1"), WHITE), 0);
    // Only the occupancy loses e1, the king's other boards stay, so the rook on h1 now sees
    // through to d1. The same toggle below puts the bit back.
    game.occupied ^= squares({"e1"});
    EXPECT_EQ(isAttacked(game, sq("d1"), WHITE), 1);
    game.occupied ^= squares({"e1"});
    ASSERT_TRUE(setupGame("4k3/8/8/8/8/2n5/3p4/4K3 w - - 0 1", 0));
    EXPECT_EQ(attackersOf(game, sq("e1"), WHITE), squares({"d2"}));
    EXPECT_EQ(attackersOf(game, sq("e2"), WHITE), squares({"c3"}));
    EXPECT_EQ(isAttacked(game, sq("c1"), WHITE), 1);
    EXPECT_EQ(isAttacked(game, sq("f1"), WHITE), 0);
}

TEST(Attacks, PinnedPieces) {
    initEngineTables();
    // Only a lone blocker of the king's own colour counts as pinned: with white pieces on both e4
    // and e6 neither is, and a black knight on e4 gives 0 too.
    struct Case {
        const char* fen;
        Bitboard pinned;
    } cases[] = {
        {"4r2k/8/8/8/4N3/8/8/4K3 w - - 0 1", squares({"e4"})},
        {"4r2k/8/4B3/8/4N3/8/8/4K3 w - - 0 1", 0},
        {"4r2k/8/8/8/4n3/8/8/4K3 w - - 0 1", 0},
        {"7k/8/8/6q1/8/8/3B4/2K5 w - - 0 1", squares({"d2"})},
        {"7k/8/8/b7/8/8/3B4/4K3 w - - 0 1", squares({"d2"})},
        {"7k/8/8/8/8/8/8/r1P1K2q w - - 0 1", squares({"c1"})},
        {"1q5k/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"7k/8/8/8/8/8/8/rNBQK1Pr w - - 0 1", squares({"g1"})},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setupGame(c.fen, 0)) << c.fen;
        EXPECT_EQ(pinnedPieces(game, game.kingSquare[WHITE], BLACK), c.pinned) << c.fen;
    }
}

TEST(Attacks, LineClass) {
    EXPECT_EQ(lineClass(sq("e1"), sq("e8")), LINE_FILE);
    EXPECT_EQ(lineClass(sq("a1"), sq("h8")), LINE_DIAG);
    EXPECT_EQ(lineClass(sq("h1"), sq("a8")), LINE_ANTI);
    EXPECT_EQ(lineClass(sq("a1"), sq("h1")), LINE_RANK);
}
