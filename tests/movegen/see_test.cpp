#include <gtest/gtest.h>

#include "game/game.h"
#include "eval/board_setup.h"
#include "movegen/see.h"

namespace {
class StaticExchange : public PositionTest {};
} // namespace

TEST_F(StaticExchange, ExchangesOnOneSquare) {
    struct Case {
        const char* fen;
        const char* move;
        int expected;
    } cases[] = {
        // An undefended piece is won whole.
        {"4k3/8/8/3r4/8/8/3R4/4K3 w - - 0 1", "d2d5", 500},
        // Queen takes a pawn that a pawn defends.
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -880},
        // Knight takes a defended pawn: the recapture already leaves the defender ahead.
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -190},
        // Pawn takes a pawn that one pawn defends, with a second pawn behind it.
        {"4k3/8/2p5/3p4/2P1P3/8/8/4K3 w - - 0 1", "e4d5", 100},
        // Rook takes a bishop that a knight defends.
        {"4k3/8/2n5/8/3b4/8/8/3RK3 w - - 0 1", "d1d4", -190},
        // The queen behind the rook joins in once the rook has gone (without her: -210).
        {"3rk3/8/8/3n4/8/8/3R4/3QK3 w - - 0 1", "d2d5", 290},
        // The bishop behind the defending pawn joins in too (without it: 290).
        {"4k3/1b6/2p5/3n4/4P3/8/8/3RK3 w - - 0 1", "e4d5", 190},
        // A quiet knight move onto a square a pawn attacks, however well it is defended.
        {"4k3/8/2p5/8/8/4N3/8/3RK3 w - - 0 1", "e3d5", -290},
        // En passant: the taken pawn stays in the way of the rook behind it.
        {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 0},
        // The king recaptures only a piece nothing defends any more.
        {"8/8/8/8/8/2k5/3p4/3Q3K w - - 0 1", "d1d2", -880},
        {"8/8/8/8/8/2k5/3pK3/3Q4 w - - 0 1", "d1d2", 100},
        // A promotion counts as a pawn move.
        {"3rk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8q", -100},
        // Black's captures, as a check on the colours.
        {"4k3/8/2n5/8/8/2P5/8/4K3 b - - 0 1", "c6d4", -290},
        {"4k3/8/8/3p4/2P5/8/8/4K3 b - - 0 1", "d5c4", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        ASSERT_TRUE(setUp(c.fen));
        const Move m = legalMove(c.move);
        ASSERT_NE(m, 0);
        const Bitboard before = game.occupied;
        EXPECT_EQ(staticExchange(game, m), c.expected);
        EXPECT_EQ(game.occupied, before);
        EXPECT_EQ(game.occupied, game.colourBoard[WHITE] | game.colourBoard[BLACK]);
    }
}
