#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "position/fen.h"
#include "position/init.h"
#include "cecp/searchinput.h"
#include "position/makemove.h"
#include "search/search.h"
#include "search/tt.h"

TEST(Input, PonderStartsOnlyOnALegalReplyThatLeavesTheEngineAMove) {
    // Black to move after 1. f3 e5 2. g4; the engine plays White.
    const char* fen = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2";
    struct Case { const char* predicted; int side; bool started; };
    const Case cases[] = {
        {"d7d6", BLACK, true},  // pondering starts with the reply on the board
        {"d8h4", BLACK, false}, // the reply would mate the engine: nothing to ponder
        {"e2e4", WHITE, false}, // stale: not a move of the side to move
    };
    initEngineTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.predicted);
        ASSERT_TRUE(setupGame(fen, 1));
        const uint64_t key = fullKey(game, BLACK);
        char text[8];
        std::strcpy(text, c.predicted);
        std::memset(mainThread.pv, 0, sizeof mainThread.pv);
        mainThread.pv[0][0] = parseMove(game, text, c.side, 0);
        ASSERT_GT(mainThread.pv[0][0], 0);
        engineSide = WHITE;
        pondering = 0;
        ponderMove = 0;
        EXPECT_EQ(startPonder(), c.started);
        if (c.started) {
            EXPECT_EQ(pondering, 1);
            char played[8];
            formatMove(ponderMove, played);
            EXPECT_STREQ(played, c.predicted);
            EXPECT_EQ(game.sideToMove, WHITE);
        } else {
            EXPECT_EQ(pondering, 0);
            EXPECT_EQ(ponderMove, 0);
            EXPECT_EQ(game.sideToMove, BLACK);
            EXPECT_EQ(fullKey(game, BLACK), key);
        }
    }
    pondering = 0;
    ponderMove = 0;
    engineSide = -1;
}

TEST(Input, APonderMoveComesFromTheTableWhenTheLineEndedWithTheEngineMove) {
    // White to move after the engine's 1... e5; its line held no reply, so the table's move
    // for this position is the prediction, when it is this position's and legal.
    const char* fen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
    struct Case { const char* stored; bool ownKey; bool started; };
    const Case cases[] = {
        {"g1f3", true, true},
        {"g1f3", false, false}, // another position's entry
        {"d7d6", true, false},  // not a move of the side to move
    };
    initEngineTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(setupGame(fen, 1));
        char text[8];
        std::strcpy(text, c.stored);
        const Move m = parseMove(game, text, c.stored[1] == '7' ? BLACK : WHITE, 0);
        ASSERT_GT(m, 0);
        const uint64_t key = fullKey(game, WHITE);
        storeEntry(hashSlot(key), c.ownKey ? key : key ^ 1, m, 0, 0, BOUND_EXACT);
        std::memset(mainThread.pv, 0, sizeof mainThread.pv);
        engineSide = BLACK;
        pondering = 0;
        ponderMove = 0;
        EXPECT_EQ(startPonder(), c.started);
        EXPECT_EQ(ponderMove, c.started ? m : 0);
        if (c.started) takeBackMove();
    }
    pondering = 0;
    ponderMove = 0;
    engineSide = -1;
    clearHashTable();
}
