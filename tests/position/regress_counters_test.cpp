#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "movegen/generate.h"
#include "position/init.h"
#include "position/makemove.h"

namespace {

// The ply and fifty-move fields of game.gameCounter share one word with the undo entry's state
// flags: a field that carries into the next corrupts the flags restored by unmakeMove.
struct CounterCase {
    const char* fen;
    int plies;
};

const CounterCase CASES[] = {
    {"4k3/8/8/8/8/8/8/R3K3 w - - 120 40", 20}, // the fifty-move count passes 127
    {"4k3/8/8/8/8/8/8/R3K3 b - - 3 512", 6},   // the ply passes 1023
};

} // namespace

TEST(RegressCounters, QuietMovesKeepBothFieldsAndUnmakeRestoresThem) {
    initEngineTables();
    for (const auto& c : CASES) {
        ASSERT_TRUE(setupGame(c.fen, 0)) << c.fen;
        const int startFifty = fiftyCount(game);
        std::vector<Move> made;
        std::vector<int> flags, counters;
        int side = game.sideToMove;
        for (int i = 0; i < c.plies; ++i) {
            MoveList list;
            generateLegal(game, side, list);
            Move m = 0;
            for (int k = 0; k < list.count && !m; ++k)
                if (moveCaptured(list.move[k]) == 0) m = list.move[k];
            ASSERT_NE(m, 0) << c.fen;
            flags.push_back(game.stateFlags);
            counters.push_back(game.gameCounter);
            makeMove(game, m, side);
            made.push_back(m);
            side ^= 1;
            ASSERT_LT(game.gameCounter, 1 << 17) << c.fen << " ply " << i;
            const int want = startFifty + i + 1 < 127 ? startFifty + i + 1 : 127;
            EXPECT_EQ(fiftyCount(game), want) << c.fen << " ply " << i;
        }
        for (int i = c.plies - 1; i >= 0; --i) {
            side ^= 1;
            unmakeMove(game, made[i], side);
            EXPECT_EQ(game.stateFlags, flags[i]) << c.fen << " ply " << i;
            EXPECT_EQ(game.gameCounter, counters[i]) << c.fen << " ply " << i;
        }
    }
}
