// Several search threads on one table: the main thread's board and line stay sound, the
// thread count follows its setting, and no entry of the shared table, whole, torn or
// another position's, can bring an illegal move onto the board.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/game.h"
#include "eval/eval.h"
#include "game/settings.h"
#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "position/fen.h"
#include "position/init.h"
#include "position/makemove.h"
#include "search/draw.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/search_setup.h"
#include "cecp/think.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

const char* const POSITIONS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",  // castling both ways
    "rnbqkbnr/ppp2ppp/4p3/3pP3/3P4/8/PPP2PPP/RNBQKBNR w KQkq d6 0 3",         // en passant
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",      // promotions
    "4k3/8/8/8/8/8/3P1P2/r3K3 w - - 0 1",                                    // in check
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",                             // pins along the rank
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
};

bool inList(const MoveList& list, Move m) {
    for (int i = 0; i < list.count; i++)
        if (list.move[i] == m) return true;
    return false;
}

// Whether the search would make m from the table: it fits the board and leaves the own
// king safe.
bool searchWouldMake(Move m, int side) {
    if (!hashMoveFits(mainThread.board, m, side)) return false;
    makeMove(mainThread.board, m, side);
    const bool safe = !isAttacked(mainThread.board, mainThread.board.kingSquare[side], side);
    unmakeMove(mainThread.board, m, side);
    return safe;
}

// Iterative deepening to depth with the helpers running, as think does it.
void searchWithHelpers(int depth) {
    const Bitboard checkers = attackersOf(mainThread.board, mainThread.board.kingSquare[mainThread.board.sideToMove], mainThread.board.sideToMove);
    startHelpers(mainThread);
    int score = 0;
    for (int d = 1; d <= depth; d++) score = searchIteration(mainThread, checkers, d, score);
    stopHelpers();
}

// Every test leaves one thread and the default table behind it.
class Threads : public ::testing::Test {
protected:
    void TearDown() override {
        setSearchThreads(1);
        resizeHashTable(DEFAULT_HASH_MB);
    }
};

TEST_F(Threads, SearchLeavesTheBoardAndALegalLine) {
    bool helpersCounted = false;
    for (int threads : {4, 2, 3}) {
        setSearchThreads(threads);
        ASSERT_EQ(searchThreads, threads);
        for (const char* fen : POSITIONS) {
            SCOPED_TRACE(fen);
            prepare(fen, 0); // the entries of the other positions and counts stay
            const Board before = mainThread.board;
            const int flags = mainThread.board.stateFlags, counter = mainThread.board.gameCounter;
            searchWithHelpers(7);
            EXPECT_EQ(std::memcmp(&mainThread.board, &before, sizeof before), 0);
            EXPECT_EQ(mainThread.board.stateFlags, flags);
            EXPECT_EQ(mainThread.board.gameCounter, counter);
            helpersCounted = helpersCounted || totalNodes() > mainThread.nodes + mainThread.qnodes;

            // The main thread's line can be played out move by move.
            ASSERT_NE(mainThread.pv[0][0], 0);
            int side = mainThread.board.sideToMove;
            int played = 0;
            for (; played < MAX_PLY && mainThread.pv[0][played] != 0; played++) {
                MoveList legal;
                generateLegal(mainThread.board, side, legal);
                ASSERT_TRUE(inList(legal, mainThread.pv[0][played])) << "move " << played << " of the line";
                makeMove(mainThread.board, mainThread.pv[0][played], side);
                side ^= 1;
            }
            while (played-- > 0) {
                side ^= 1;
                unmakeMove(mainThread.board, mainThread.pv[0][played], side);
            }
            EXPECT_EQ(std::memcmp(&mainThread.board, &before, sizeof before), 0);
        }
    }
    EXPECT_TRUE(helpersCounted);
}

TEST_F(Threads, SeveralLinesWithHelpersKeepToTheirRootMoves) {
    // The main thread changes its root moves from line to line while the helpers search
    // with theirs; on one thread the later lines search in the side table and leave the
    // main one in place.
    struct Case { int threads; int lines; int listed; int expected; }; // listed: moves 5.. of the list
    const Case cases[] = {{3, 3, 0, 3}, {3, 4, 3, 3}, {1, 3, 0, 3}, {1, 5, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.lines << " lines");
        setSearchThreads(c.threads);
        setMultiPv(c.lines);
        prepare(POSITIONS[0], 1);
        MoveList legal;
        generateLegal(mainThread.board, mainThread.board.sideToMove, legal);
        const Board before = mainThread.board;
        const HashEntry* table = hashTable;
        ASSERT_EQ(beginRootLines(mainThread, legal.move + 5, c.listed, false), c.expected);
        const Bitboard checkers = attackersOf(mainThread.board, mainThread.board.kingSquare[mainThread.board.sideToMove], mainThread.board.sideToMove);
        startHelpers(mainThread);
        int score = 0;
        for (int d = 1; d <= 7; d++) score = searchRootLines(mainThread, checkers, d, score);
        stopHelpers();
        EXPECT_EQ(std::memcmp(&mainThread.board, &before, sizeof before), 0);
        EXPECT_EQ(hashTable, table);
        ASSERT_EQ(rootLinesDone, c.expected);
        EXPECT_EQ(mainThread.pv[0][0], rootLines[0].moves[0]);
        EXPECT_EQ(score, rootLines[0].score);
        for (int k = 0; k < rootLinesDone; k++) {
            const Move m = rootLines[k].moves[0];
            EXPECT_TRUE(inList(legal, m));
            if (c.listed > 0) {
                MoveList listed;
                listed.count = c.listed;
                std::memcpy(listed.move, legal.move + 5, sizeof(Move) * size_t(c.listed));
                EXPECT_TRUE(inList(listed, m));
            }
            for (int j = 0; j < k; j++) EXPECT_NE(rootLines[j].moves[0], m);
            if (k > 0) {
                EXPECT_LE(rootLines[k].score, rootLines[k - 1].score);
            }
        }
        mainThread.rootMoveCount = 0;
    }
    setMultiPv(1);
}

TEST_F(Threads, CountFollowsItsSettingAndWaitsForTheSearchToEnd) {
    struct Step { int set; int during; int after; };
    const Step steps[] = {{3, 0, 3}, {1, 0, 1}, {0, 0, 1}, {-7, 0, 1}, {2, 5, 5}, {6, 1, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        setSearchThreads(s.set);
        prepare(POSITIONS[0]);
        const int running = searchThreads;
        const Bitboard checkers = attackersOf(mainThread.board, mainThread.board.kingSquare[mainThread.board.sideToMove], mainThread.board.sideToMove);
        startHelpers(mainThread);
        searchIteration(mainThread, checkers, 3, 0);
        if (s.during) setSearchThreads(s.during);
        EXPECT_EQ(searchThreads, running); // never changed under a running search
        searchIteration(mainThread, checkers, 4, 0);
        stopHelpers();
        EXPECT_EQ(searchThreads, s.after);
    }
}

TEST_F(Threads, NoMoveWordReachesTheBoardUnlessLegal) {
    // A slot may hold any word: another position's move, parts of two writes, or, after a
    // match of a full key, anything at all. Every possible move word, for both sides (below
    // a null move the search moves the side that is not to move here): exactly the legal
    // moves may be made. The positions test castling through and out of check, double
    // steps, en passant, promotions and pins.
    const char* const more[] = {
        "1r1rk2r/8/8/8/8/B7/8/R3K2R w KQk - 0 1",   // b1 attacked (allowed), d1 and f8 attacked
        "r3k2r/8/8/8/4R3/8/8/R3K2R b KQkq - 0 1",   // in check with every right
        "r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1",      // a right without its rook
        "rnbqkbnr/ppppppp1/7p/8/8/P7/1PPPPPPP/RNBQKBNR w KQkq - 0 2",
        "8/8/8/KPp4r/8/8/8/7k w - c6 0 1",          // en passant that would expose the king
        "4k3/8/8/1Pp1Pp2/8/8/8/4K3 w - c6 0 1",     // only one of two pawns may be taken so
    };
    std::vector<const char*> fens(std::begin(POSITIONS), std::end(POSITIONS));
    fens.insert(fens.end(), std::begin(more), std::end(more));
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        prepare(fen);
        const Board before = mainThread.board;
        for (int side : {WHITE, BLACK}) {
            // With the side to move in check the other side never moves here.
            if (side != mainThread.board.sideToMove && attackersOf(mainThread.board, mainThread.board.kingSquare[mainThread.board.sideToMove], mainThread.board.sideToMove)) continue;
            MoveList legal;
            generateLegal(mainThread.board, side, legal);
            int made = 0;
            for (Move m = 0; m < (1 << 22); m++) {
                if (moveSide(m) != side) continue;
                const bool would = searchWouldMake(m, side);
                made += would;
                if (would != inList(legal, m)) FAIL() << std::hex << m << " side " << side;
            }
            EXPECT_EQ(made, legal.count);
            for (Move m : {Move(-1), Move(1 << 22 | packMove(12, 28, side, PAWN)), Move(0)})
                EXPECT_FALSE(hashMoveFits(mainThread.board, m, side)) << std::hex << m;
        }
        EXPECT_EQ(std::memcmp(&mainThread.board, &before, sizeof before), 0);
    }
}

TEST_F(Threads, TornEntryFitsNoKey) {
    // Two writes of one slot, for the same position and for another, and a reader that met
    // parts of both: whatever it takes from the second write, the key it decodes is neither.
    const uint64_t key = 0x9e3779b97f4a7c15ULL, otherKey = key ^ 0x5555000000000000ULL;
    for (uint64_t second : {key, otherKey}) {
        HashEntry a{}, b{};
        storeEntry(a, key, packMove(12, 28, WHITE, PAWN), 37, 9, BOUND_EXACT);
        storeEntry(b, second, packMove(6, 21, WHITE, KNIGHT), -120, 4, BOUND_LOWER);
        const HashEntry whole = loadEntry(a);
        EXPECT_EQ(whole.key, key);
        EXPECT_EQ(whole.move, packMove(12, 28, WHITE, PAWN));
        EXPECT_EQ(whole.score, 37);
        EXPECT_EQ(whole.depth, 9);
        EXPECT_EQ(whole.type, BOUND_EXACT);
        for (int field = 0; field < 5; field++) {
            HashEntry torn = a;
            if (field == 0) torn.key = b.key;
            if (field == 1) torn.move = b.move;
            if (field == 2) torn.score = b.score;
            if (field == 3) torn.depth = b.depth;
            if (field == 4) torn.type = b.type;
            const uint64_t read = loadEntry(torn).key;
            EXPECT_NE(read, key) << field;
            EXPECT_NE(read, second) << field;
        }
    }
}

TEST_F(Threads, TablesOfOtherSizesServeTheSearchAndClearWhole) {
    struct Case { int mb; uint64_t entries; };
    const Case cases[] = {{1, 1 << 16}, {3, 1 << 17}, {DEFAULT_HASH_MB, 1 << 23}, {256, 1 << 24}};
    setSearchThreads(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        ASSERT_TRUE(resizeHashTable(c.mb));
        EXPECT_EQ(hashMask + 1, c.entries);
        EXPECT_EQ(hashTableMb(), int(c.entries * sizeof(HashEntry) >> 20));
        prepare(POSITIONS[0]);
        searchWithHelpers(8);
        EXPECT_NE(legalPvMove(mainThread.board, mainThread, mainThread.board.sideToMove, 0), 0);
        // Spread over the threads, the clear still reaches every entry.
        storeEntry(hashTable[hashMask], 7, 0, 1, 1, BOUND_EXACT);
        clearHashTable();
        bool zero = true;
        for (uint64_t i = 0; i <= hashMask && zero; i++)
            zero = hashTable[i].key == 0 && hashTable[i].move == 0 && hashTable[i].score == 0 &&
                   hashTable[i].depth == 0 && hashTable[i].type == 0;
        EXPECT_TRUE(zero);
    }
}

} // namespace
