#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "eval/eval.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "movegen/attacks.h"
#include "position/fen.h"
#include "position/init.h"
#include "position/makemove.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/search_setup.h"
#include "cecp/think.h"
#include "search/root.h"
#include "search/tt.h"

namespace {

Bitboard checkersOf(int side) { return attackersOf(mainThread.board, mainThread.board.kingSquare[side], side); }

Move parsed(const char* text) {
    char buf[16];
    std::strncpy(buf, text, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    int m = parseMove(game, buf, game.sideToMove, 0);
    EXPECT_GT(m, 0) << text;
    return m;
}

// Game moves from the search thread's board, which then goes on from the game.
void play(std::initializer_list<const char*> moves) {
    game = mainThread.board;
    for (const char* t : moves) playMove(parsed(t));
    mainThread.board = game;
}

struct Snapshot {
    Position p;
    int side, flags, counter;
    static Snapshot take() { return {mainThread.board, mainThread.board.sideToMove, mainThread.board.stateFlags, mainThread.board.gameCounter}; }
    bool operator==(const Snapshot& o) const {
        const Position& q = o.p;
        bool same = p.hashKey == q.hashKey && p.materialScore == q.materialScore && p.occupied == q.occupied &&
                    p.bookActive == q.bookActive;
        for (int c = 0; c < 2; c++)
            same = same && p.kingSquare[c] == q.kingSquare[c] && p.pieceWeight[c] == q.pieceWeight[c] &&
                   p.colourBoard[c] == q.colourBoard[c];
        for (int k = 0; k < 8; k++) same = same && p.pieceBoard[k] == q.pieceBoard[k];
        return same && side == o.side && flags == o.flags && counter == o.counter;
    }
};

} // namespace

TEST(Search, MarginBucketThresholds) {
    struct Case { int x, bucket; };
    const Case cases[] = {{-500, 0}, {3, 0},     {4, 1},     {12, 1},    {13, 2},    {42, 2},
                          {43, 3},   {148, 3},   {149, 4},   {518, 4},   {519, 5},   {1808, 5},
                          {1809, 6}, {6310, 6},  {6311, 7},  {22026, 7}, {22027, 8}, {1 << 30, 8}};
    for (const Case& c : cases) EXPECT_EQ(marginBucket(c.x), c.bucket) << c.x;
}

TEST(Search, MateScoresCountPliesFromTheRoot) {
    // Deepened as the engine does; the pruning finds short mates only a few plies later.
    struct Case { const char* fen; int score; const char* best; };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", MATE - 1, "d1d8"}, // mate in 1
        {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", MATE - 3, nullptr},      // mate in 2
        {"7k/R7/8/8/8/8/8/1R4K1 b - - 0 1", 2 - MATE, "h8g8"},       // mated in 1
    };
    for (const Case& c : cases) {
        prepare(c.fen);
        int score = 0;
        for (int d = 1; d <= 12; d++) score = searchIteration(mainThread, checkersOf(mainThread.board.sideToMove), d, score);
        EXPECT_EQ(score, c.score) << c.fen;
        if (c.best) {
            char text[8];
            formatMove(mainThread.pv[0][0], text);
            EXPECT_STREQ(text, c.best) << c.fen;
        }
    }
}

TEST(Search, RootWithoutMovesScoresMateOrStalemate) {
    struct Case { const char* fen; int score; };
    const Case cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", -MATE}, // mated at ply 0
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},                                  // stalemate
    };
    for (const Case& c : cases) {
        prepare(c.fen);
        EXPECT_EQ(search(mainThread, checkersOf(mainThread.board.sideToMove), mainThread.board.sideToMove, 3, 0, -MATE, MATE, 0, 0), c.score) << c.fen;
        EXPECT_EQ(mainThread.pv[0][0], 0) << c.fen;
    }
}

TEST(Search, RepetitionScoresZeroOnlyBelowTheRoot) {
    // Black has no queen: White is far ahead, and the knights' dance brings the start
    // position back with White to move.
    prepare("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    play({"g1f3", "g8f6", "f3g1", "f6g8"});
    Snapshot before = Snapshot::take();
    EXPECT_GT(search(mainThread, 0, WHITE, 3, 0, -MATE, MATE, 0, 0), 500);
    EXPECT_TRUE(Snapshot::take() == before);
    EXPECT_EQ(search(mainThread, 0, WHITE, 3, 1, -MATE, MATE, 0, 0), 0);
    EXPECT_TRUE(Snapshot::take() == before);
}

TEST(Search, MateDistancePruningReturnsAlphaUntouched) {
    struct Case { int ply, alpha, beta, result; };
    const Case cases[] = {
        {5, MATE - 1 - 5, MATE, MATE - 1 - 5}, // no mate can be shorter than one found already
        {5, -MATE, -MATE + 4, 5 - MATE},       // nor can being mated come sooner than this ply
    };
    for (const Case& c : cases) {
        prepare("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        HashEntry before = hashSlot(fullKey(mainThread.board, WHITE));
        EXPECT_EQ(search(mainThread, 0, WHITE, 6, c.ply, c.alpha, c.beta, 0, 0), c.result);
        EXPECT_EQ(mainThread.nodes, 1u);
        HashEntry after = hashSlot(fullKey(mainThread.board, WHITE));
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    }
}

TEST(Search, NullMoveNeedsAPieceBesidesKingAndPawns) {
    // The window lies just under the static estimate, so a null move, when tried, cuts the
    // node off at once and its undo entry (move 0) is the last one written at this ply.
    struct Case { const char* fen; bool nullMove; };
    const Case cases[] = {
        {"4k3/pp4pp/8/8/8/8/PP4PP/4K3 w - - 0 1", false},     // king and pawns only
        {"4k3/pp2r1pp/8/8/8/8/PP2N1PP/4K3 w - - 0 1", false}, // its only piece is pinned
        {"4k3/pp4pp/8/8/8/8/PP1N2PP/4K3 w - - 0 1", true},    // a free knight
    };
    for (const Case& c : cases) {
        prepare(c.fen);
        int eval = evaluate(mainThread.board, WHITE);
        int gp = gamePly(mainThread.board);
        mainThread.board.undoStack[gp] = uint64_t(1) << 40; // a marker that any move made here overwrites
        int beta = eval - 40;
        search(mainThread, 0, WHITE, 3, 1, beta - 1, beta, 1, 0);
        bool lastWasNull = (mainThread.board.undoStack[gp] >> 27) == 0;
        EXPECT_EQ(lastWasNull, c.nullMove) << c.fen;
    }
}

TEST(Search, ExcludedOnlyMoveGivesMatedScoreAndNoEntry) {
    // White is in check with a single reply: excluding it leaves nothing to search.
    prepare("k7/8/8/8/1n6/8/r7/K7 w - - 0 1");
    MoveList legal;
    generateLegal(mainThread.board, WHITE, legal);
    ASSERT_EQ(legal.count, 1);
    HashEntry before = hashSlot(fullKey(mainThread.board, WHITE));
    EXPECT_EQ(search(mainThread, checkersOf(WHITE), WHITE, 4, 3, -MATE, MATE, 0, legal.move[0]), 3 - MATE);
    HashEntry after = hashSlot(fullKey(mainThread.board, WHITE));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST(Search, StoppedSearchRestoresBoardAndStoresNothingForOpenNodes) {
    prepare("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    Snapshot before = Snapshot::take();
    timeBudget = 0;
    startTime = 0; // long past: the first clock test, at node 1024, stops the search
    HashEntry rootBefore{};
    int score = 0;
    for (int d = 1; d <= 30 && mainThread.stop == 0; d++) {
        rootBefore = hashSlot(fullKey(mainThread.board, WHITE));
        score = searchIteration(mainThread, checkersOf(WHITE), d, score);
    }
    EXPECT_EQ(mainThread.stop, 1);
    EXPECT_GE(mainThread.nodes, 1024u);
    EXPECT_LT(mainThread.nodes, 2048u);
    EXPECT_TRUE(Snapshot::take() == before);
    HashEntry rootAfter = hashSlot(fullKey(mainThread.board, WHITE));
    EXPECT_EQ(std::memcmp(&rootBefore, &rootAfter, sizeof rootBefore), 0);
}

// A set-up at the last move number the FEN rules allow searches and plays as the same set-up
// at move 1: the search line and the game after it stay clear of the ply counter's top, so
// the search is the same and the repetition is announced at the same half-move.
TEST(Search, LateMoveNumberSearchesAndPlaysAsMoveOne) {
    struct Outcome {
        int score = 0;
        Move best = 0;
        uint64_t nodes = 0;
        int repetitionAt = -1;
    };
    const char* moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1", "g8f6", "d2d3", "d7d6",
                          "f3g5", "f6g4", "g5f3", "g4f6", "f3g5", "f6g4", "g5f3", "g4f6", "f3g5"};
    auto run = [&](const char* fen) {
        Outcome o;
        prepare(fen);
        for (int d = 1; d <= 6; d++) o.score = searchIteration(mainThread, 0, d, o.score);
        o.best = mainThread.pv[0][0];
        o.nodes = mainThread.nodes + mainThread.qnodes;
        game = mainThread.board;
        for (int i = 0; i < int(std::size(moves)) && o.repetitionAt < 0; i++) {
            testing::internal::CaptureStdout();
            if (playMove(parsed(moves[i])) == GAME_REPETITION) o.repetitionAt = i;
            testing::internal::GetCapturedStdout();
        }
        return o;
    };
    const Outcome first = run("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const Outcome late = run("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 512");
    EXPECT_EQ(first.repetitionAt, 17);
    EXPECT_EQ(late.repetitionAt, first.repetitionAt);
    EXPECT_EQ(late.score, first.score);
    EXPECT_EQ(late.best, first.best);
    EXPECT_EQ(late.nodes, first.nodes);
}
