/*
 * Checks how the engine recognises draws, how it empties the hash table and which moves of a
 * stored line it accepts as legal. The tests work on shared globals: game, which setPosition loads
 * from a FEN or with the starting position, the table behind hashTable, and the main thread's
 * line. Because nothing resets these between tests, stray history keys are zeroed and the
 * overwritten line is put back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "game/game_support.h"
#include "movegen/generate.h"
#include "search/search.h"
#include "search/draw.h"
#include "search/tt.h"

namespace {

// The expected results are codes: 0 for no draw, 1 for repetition, 2 for the fifty-move rule and 3
// for too little material. The clock decides which check applies: a lone knight at clock 3 still
// gives 3, bare kings at clock 4 give 0, and bare kings at clock 100 give 2 instead of 3.
TEST(DrawTest, MaterialFiftyMovesAndRepetition) {
    struct Case {
        const char* fen;
        int n;
        int result;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1, 3},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 3 1", 1, 3},
        {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", 1, 3},
        {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", 1, 0},
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", 1, 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 1, 0},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", 1, 0},
        {"4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", 1, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 4 1", 1, 0},   // material is only looked at right after a change
        {"4k3/8/8/8/8/8/8/4KR2 w - - 100 60", 1, 2},
        {"4k3/8/8/8/8/8/8/4K3 w - - 100 60", 1, 2},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 99 60", 1, 0},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 127 1", 1, 2},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 90 1", 1, 0}, // the scan would reach below ply 0
    };
    for (const auto& c : cases) {
        setPosition(c.fen);
        EXPECT_EQ(isDraw(game, fullKey(game, game.sideToMove), c.n), c.result) << c.fen;
    }
}

// The last argument is the number of earlier occurrences needed. Both knights go out and back, so
// the key at ply 4 equals the one at ply 0: one earlier occurrence, enough for 1 but not for 2.
TEST(DrawTest, CountsEarlierOccurrencesWithinTheReversiblePlies) {
    setPosition();
    const uint64_t start = fullKey(game, WHITE);
    for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) playMove(legalMove(m));
    ASSERT_EQ(fullKey(game, WHITE), start);
    EXPECT_EQ(isDraw(game, start, 1), 1); // the set-up position is the earlier occurrence
    EXPECT_EQ(isDraw(game, start, 2), 0);
    // One flipped bit makes a key that occurred nowhere, so the same history gives no draw.
    EXPECT_EQ(isDraw(game, start ^ 1, 1), 0);

}

TEST(DrawTest, NeverReadsKeysBelowTheSetUpPosition) {
    // Set up at ply 20 with a clock of 30: only plies 20 and up belong to this game.
    setPosition("4k3/8/8/8/8/8/8/4KR2 w - - 30 11");
    // White to move at move 11 means 2 * (11 - 1) = 20 plies played. The clock of 30 would reach
    // back to ply -10, so the set-up ply has to be the limit.
    ASSERT_EQ(game.setupPly, 20);
    const uint64_t key = fullKey(game, WHITE);
    // Plies 18 and 16 have the same side to move as ply 20, so their keys would count as
    // repetitions if they were looked at.
    game.keyHistory[18] = key; // a stale key from before the set-up
    game.keyHistory[16] = key;
    EXPECT_EQ(isDraw(game, key, 1), 0);
    game.keyHistory[16] = game.keyHistory[18] = 0;
}

TEST(HashTable, ClearZeroesStoredEntries) {
    ensureTables();
    markHashUsed();
    HashEntry& e = hashSlot(0x123456789abcdefULL);
    e = {0x123456789abcdefULL, 77, -5, 3, BOUND_EXACT};
    // The last slot shows a clear that stops short of the table's end.
    HashEntry& last = hashTable[hashMask];
    last.key = 9;
    clearHashTable();
    EXPECT_EQ(e.key, 0u);
    EXPECT_EQ(e.move, 0);
    EXPECT_EQ(e.score, 0);
    EXPECT_EQ(last.key, 0u);
    // At 16 bytes an entry, one megabyte holds 65536 entries; another size would change every
    // table's entry count.
    EXPECT_EQ(sizeof(HashEntry), 16u);
}

TEST(LegalPvMove, OnlyLegalMovesOfTheSide) {
    // The line belongs to the shared main thread, so its row is saved here and copied back at the
    // end. The checks are EXPECTs, which carry on after a failure, so the copy back is still
    // reached.
    Move saved[MAX_PLY];
    std::memcpy(saved, mainThread.pv[0], sizeof saved);
    setPosition();
    const Move e2e4 = packMove(12, 28, WHITE, PAWN);
    const Move e7e5 = packMove(52, 36, BLACK, PAWN);
    mainThread.pv[0][0] = e2e4;
    mainThread.pv[0][1] = e7e5;
    EXPECT_EQ(legalPvMove(game, mainThread, WHITE, 0), e2e4);
    // The move at index 0 is White's, so asking for Black gives 0 although the move itself is
    // legal.
    EXPECT_EQ(legalPvMove(game, mainThread, BLACK, 0), 0);
    EXPECT_EQ(legalPvMove(game, mainThread, BLACK, 1), e7e5);
    mainThread.pv[0][0] = packMove(12, 28, WHITE, PAWN, 0, KNIGHT); // a capture that is not there
    EXPECT_EQ(legalPvMove(game, mainThread, WHITE, 0), 0);
    mainThread.pv[0][0] = 0;
    EXPECT_EQ(legalPvMove(game, mainThread, WHITE, 0), 0);
    // MAX_PLY is one past the last index of the row saved above; it must give 0 like an empty
    // slot.
    EXPECT_EQ(legalPvMove(game, mainThread, WHITE, MAX_PLY), 0);

    // In check only the evasions count.
    setPosition("4k3/8/8/8/8/8/3P1P2/r3K3 w - - 0 1");
    // The king steps from e1 to e2, off the first rank that the rook on a1 attacks.
    mainThread.pv[0][0] = packMove(4, 12, WHITE, KING);
    EXPECT_EQ(legalPvMove(game, mainThread, WHITE, 0), mainThread.pv[0][0]);
    mainThread.pv[0][0] = packMove(11, 19, WHITE, PAWN); // d2d3 leaves the king in check
    EXPECT_EQ(legalPvMove(game, mainThread, WHITE, 0), 0);
    mainThread.pv[0][0] = packMove(4, 5, WHITE, KING); // f1 stays on the rook's line
    EXPECT_EQ(legalPvMove(game, mainThread, WHITE, 0), 0);

    // Mated: nothing is legal.
    setPosition("4k3/8/8/8/8/8/3PPP2/r3K3 w - - 0 1");
    // The pawns fill d2, e2 and f2, and d1 and f1 lie on the rook's rank. The pawn step itself
    // would be possible, but it does not stop the check.
    mainThread.pv[0][0] = packMove(11, 19, WHITE, PAWN);
    EXPECT_EQ(legalPvMove(game, mainThread, WHITE, 0), 0);
    std::memcpy(mainThread.pv[0], saved, sizeof saved);
}

} // namespace
