// Chess960 set-ups: the castling field in both forms, its refusals, the keys, and castles
// made and taken back.
#include <gtest/gtest.h>
#include <string>
#include "game/game.h"
#include "position/board_support.h"
#include "position/makemove.h"

namespace {

std::string fenOf(const Position& p) {
    char buf[FEN_SIZE];
    formatFen(p, buf);
    return buf;
}

Move castleOf(const char* from, const char* rook) {
    MoveList list;
    generateLegal(game, game.sideToMove, list);
    for (int i = 0; i < list.count; ++i)
        if (moveIsCastle960(list.move[i]) && moveFrom(list.move[i]) == sq(from) && moveTo(list.move[i]) == sq(rook))
            return list.move[i];
    return 0;
}

} // namespace

TEST(Chess960, FenIsWrittenInTheFormItWasReadIn) {
    initEngineTables();
    struct Case {
        const char* fen;
        bool chess960;
        const char* written; // nullptr: the same text
    } cases[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, nullptr},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", true, nullptr},
        {"rk5r/8/8/8/8/8/8/RK5R b AHah - 0 1", true, "rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1"}, // king side first
        // X-FEN names an inner rook by its file; K still means the outer one.
        {"r3k1rr/8/8/8/8/8/8/R3K2R w KQgq - 0 1", true, nullptr},
        {"r3k1rr/8/8/8/8/8/8/R3K2R w KQhq - 0 1", true, "r3k1rr/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
        {"r3k1rr/8/8/8/8/8/8/R3K2R w HAga - 0 1", true, nullptr},
        // A castling rook with another rook beyond it, in both forms.
        {"1r1r2kr/pppppppp/8/8/8/8/PPPPPPPP/1KR4R w Chd - 0 1", true, nullptr},
        {"1r1r2kr/pppppppp/8/8/8/8/PPPPPPPP/1KR4R w Ckd - 0 1", true, nullptr},
        // Standard FENs as always: letters that are no K or Q mean nothing there.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false, nullptr},
        {"4k3/8/8/8/8/8/8/R3K2R w HAha - 5 20", false, "4k3/8/8/8/8/8/8/R3K2R w - - 5 20"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setupPosition(game, c.fen, c.chess960)) << c.fen;
        EXPECT_EQ(fenOf(game), c.written ? c.written : c.fen);
    }
}

TEST(Chess960, CastlingLettersWithoutTheirRookAreRefused) {
    initEngineTables();
    const char* bad[] = {
        "4k3/8/8/8/8/8/8/4K3 w K - 0 1",     // no rook at all
        "4k3/8/8/8/8/8/8/R3K3 w K - 0 1",    // none on the king side
        "4k3/8/8/8/8/8/8/4K2R w Q - 0 1",    // none on the queen side
        "4k3/8/8/8/8/8/8/R3K2R w B - 0 1",   // no rook on b1
        "4k3/8/8/8/8/8/8/R3K2R w Ha - 0 1",  // a is Black's, and a8 is empty
        "4k3/8/8/8/8/8/4K3/R6R w A - 0 1",   // the king off its first rank
        "4k3/8/8/8/8/8/8/4KRR1 w FG - 0 1",  // two rooks for one right
    };
    ASSERT_TRUE(setupPosition(game, "4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", true));
    const std::string before = fenOf(game);
    for (const char* fen : bad) {
        EXPECT_FALSE(setupPosition(game, fen, true)) << fen;
        EXPECT_EQ(fenOf(game), before) << fen;
    }
    // Standard rules read them as they always have.
    for (const char* fen : bad) EXPECT_TRUE(setupPosition(game, fen, false)) << fen;
}

TEST(Chess960, KeysTellTheCastlingRooksApart) {
    initEngineTables();
    // The standard start keeps its key under Chess960 rules.
    ASSERT_TRUE(setupPosition(game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
    const uint64_t standard = fullKey(game, WHITE);
    ASSERT_TRUE(setupPosition(game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true));
    EXPECT_EQ(fullKey(game, WHITE), standard);
    // The same men and rights, another castling rook.
    ASSERT_TRUE(setupPosition(game, "4k3/8/8/8/8/8/8/4K1RR w G - 0 1", true));
    const uint64_t inner = fullKey(game, WHITE);
    ASSERT_TRUE(setupPosition(game, "4k3/8/8/8/8/8/8/4K1RR w H - 0 1", true));
    EXPECT_NE(fullKey(game, WHITE), inner);
}

TEST(Chess960, CastlesMoveBothMenAndTakeBackExactly) {
    initEngineTables();
    struct Case {
        const char* fen;
        const char* king;
        const char* rook;
        const char* after; // the FEN after the castle
    } cases[] = {
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1", "h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"1r2k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1", "g1", "1r2k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1", "a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "b8", "h8", "r4rk1/8/8/8/8/8/8/RK5R w HA - 1 2"},
        {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "b8", "a8", "2kr3r/8/8/8/8/8/8/RK5R w HA - 1 2"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setupPosition(game, c.fen, true)) << c.fen;
        const uint64_t key = game.hashKey;
        const int flags = game.stateFlags;
        const Move m = castleOf(c.king, c.rook);
        ASSERT_NE(m, 0) << c.fen;
        makeMove(game, m, game.sideToMove);
        game.sideToMove ^= 1;
        EXPECT_EQ(fenOf(game), c.after) << c.fen;
        Move taken = 0;
        ASSERT_TRUE(takeBack(game, taken));
        EXPECT_EQ(taken, m);
        EXPECT_EQ(game.hashKey, key);
        EXPECT_EQ(game.stateFlags, flags);
        EXPECT_EQ(game.kingSquare[game.sideToMove], sq(c.king));
        EXPECT_EQ(fenOf(game), c.fen);
    }
}
