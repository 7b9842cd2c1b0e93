// The network profile's heuristics: the feature mask, the repetition rule, the histories'
// lifetime and the continuation tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "eval/nnue.h"
#include "game/game.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "movegen/attacks.h"
#include "position/makemove.h"
#include "search/draw.h"
#include "search/ordering.h"
#include "search/params.h"
#include "search/root.h"
#include "search/search.h"
#include "search/search_setup.h"
#include "search/threads.h"

namespace {

void playGame(const char* fen, std::initializer_list<const char*> moves) {
    initEngineTables();
    ASSERT_TRUE(setupGame(fen, 1)) << fen;
    for (const char* text : moves) {
        char buf[16];
        std::strncpy(buf, text, sizeof buf - 1);
        buf[sizeof buf - 1] = 0;
        const Move m = parseMove(game, buf, game.sideToMove, 0);
        ASSERT_GT(m, 0) << text;
        playMove(m);
    }
}

// The network evaluates, with the features given, for the test's length.
class NetworkProfile : public ::testing::Test {
protected:
    void SetUp() override {
        initEngineTables();
        char reason[128];
        ASSERT_TRUE(loadEmbeddedNetwork(reason, sizeof reason)) << reason;
        savedFeatures = netParams.features;
        savedEnabled = nnueEnabled;
        savedPolls = searchPollsInput;
        nnueEnabled = true;
        searchPollsInput = false;
        pondering = 0;
        randomLevel = mainThread.randomLevel = 0;
        startTime = 0;
        timeBudget = ~uint64_t(0) >> 1;
    }
    void TearDown() override {
        netParams.features = savedFeatures;
        nnueEnabled = savedEnabled;
        clearSearchHistories();
        beginNetSearch(mainThread); // the profile the other tests search with
        searchPollsInput = savedPolls;
    }
    // Deepens from the game's position to depth d; the last iteration's score.
    int searchGame(int d) {
        std::memset(mainThread.pv, 0, sizeof mainThread.pv);
        const Bitboard checkers = resetForSearch(mainThread, game);
        int score = 0;
        for (int i = 1; i <= d; i++) score = searchIteration(mainThread, checkers, i, score);
        return score;
    }
    int savedFeatures = 0;
    bool savedEnabled = false, savedPolls = true;
};

bool anyNonZero(const int16_t* p, size_t n) { return std::any_of(p, p + n, [](int16_t v) { return v != 0; }); }
bool continuationUsed() { return anyNonZero(&mainThread.continuation[0][0][0], sizeof mainThread.continuation / 2); }
bool correctionUsed() {
    return anyNonZero(&mainThread.pawnCorrection[0][0], sizeof mainThread.pawnCorrection / 2) ||
           anyNonZero(&mainThread.nonPawnCorrection[0][0][0], sizeof mainThread.nonPawnCorrection / 2);
}
bool historyUsed() { return std::any_of(mainThread.history, mainThread.history + 65536, [](int v) { return v != 0; }); }

} // namespace

TEST(FeatureMask, ParsesNumbersWithinTheMaskOnly) {
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {nullptr, 9}, {"", 9},     {"0", 0},   {"5", 5},   {"0x3f", 63}, {"0X10", 16},
        {"64", 9},    {"-1", 9},   {"abc", 9}, {"3x", 9},  {"5 ", 9},    {"99999999999999999999", 9},
    };
    for (const Case& c : cases) EXPECT_EQ(parseFeatureMask(c.text, 9), c.expected) << (c.text ? c.text : "null");
}

Move moveOf(Position& p, const char* text, int side) {
    char buf[16];
    std::strncpy(buf, text, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    return parseMove(p, buf, side, 0);
}

// K v KQ: the queen goes away and back, each cycle bringing the game's first position back;
// after the cycles White's Kh1 makes the position after its first move once more.
TEST(Repetition, GamePositionsBeforeTheRootNeedTwoOccurrences) {
    struct Case { int cycles, n, recentFrom; DrawKind expected; };
    const int ROOT = -1; // recentFrom: the game's last ply, where a search would begin
    const Case cases[] = {
        {1, 1, GAME_PLIES, DRAW_REPETITION}, // the designed rule: any earlier occurrence
        {1, 2, ROOT, NO_DRAW},               // once, before the root
        {2, 2, ROOT, DRAW_REPETITION},       // twice before the root
        {1, 2, 1, DRAW_REPETITION},          // the same occurrence, inside a search from ply 1
    };
    initEngineTables();
    for (const Case& c : cases) {
        ASSERT_TRUE(setupGame("7k/8/8/8/8/8/q7/6K1 w - - 0 1", 1));
        for (int i = 0; i < c.cycles; i++)
            for (const char* text : {"g1h1", "a2b2", "h1g1", "b2a2"}) playMove(moveOf(game, text, game.sideToMove));
        Position p = game;
        const int recentFrom = c.recentFrom == ROOT ? gamePly(p) : c.recentFrom;
        makeMove(p, moveOf(p, "g1h1", WHITE), WHITE);
        EXPECT_EQ(isDraw(p, fullKey(p, BLACK), c.n, recentFrom), c.expected) << c.cycles << " " << c.n << " " << c.recentFrom;
    }
}

// Today's rule, tried in a lost ending, showed a draw for a move that merely repeated a
// position of the game once.
TEST_F(NetworkProfile, ALostSideFindsNoDrawInARepetitionOfTheGame) {
    playGame("7k/8/8/8/8/8/q7/6K1 w - - 0 1", {"g1h1", "a2b2", "h1g1", "b2a2"});
    netParams.features = FEATURES_ALL & ~FEATURE_REPETITION;
    EXPECT_EQ(searchGame(5), 0); // Kh1 repeats a position of the game
    netParams.features = FEATURES_ALL;
    EXPECT_LT(searchGame(5), -500);
}

TEST_F(NetworkProfile, HistoriesLiveThroughAGameUnderTheNetworkOnly) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    ASSERT_TRUE(setupGame(fen, 1));
    netParams.features = FEATURES_ALL;
    searchGame(6);
    ASSERT_TRUE(historyUsed() && continuationUsed() && correctionUsed()) << historyUsed() << continuationUsed() << correctionUsed();
    resetForSearch(mainThread, game);
    EXPECT_TRUE(historyUsed() && continuationUsed() && correctionUsed()) << "kept from search to search";
    netParams.features = FEATURES_ALL & ~FEATURE_KEEP_HISTORY;
    resetForSearch(mainThread, game);
    EXPECT_FALSE(historyUsed() || continuationUsed());
    EXPECT_TRUE(correctionUsed()) << "the correction lives through the game";
    ASSERT_TRUE(setupGame(fen, 1));
    EXPECT_FALSE(historyUsed() || continuationUsed() || correctionUsed()) << "a new game forgets";

    // The designed profile clears its history at each search and leaves the network's tables alone.
    netParams.features = FEATURES_ALL;
    searchGame(6);
    nnueEnabled = false;
    resetForSearch(mainThread, game);
    EXPECT_FALSE(historyUsed());
    EXPECT_TRUE(continuationUsed() && correctionUsed());
    ASSERT_TRUE(setupGame(fen, 1));
    searchGame(6);
    EXPECT_FALSE(continuationUsed() || correctionUsed());
}

TEST(Continuation, CutoffsTeachTheRowsGivenAndOrderQuietMoves) {
    prepare("4k3/8/8/8/8/8/4P3/R3K2R w KQ - 0 1");
    std::memset(mainThread.continuation, 0, sizeof mainThread.continuation);
    MoveList quiets;
    quiets.count = 0;
    generateQuiets(mainThread.board, WHITE, mainThread.board.kingSquare[WHITE], 0, quiets);
    ASSERT_GE(quiets.count, 3);
    const Move best = quiets.move[quiets.count - 1];
    ASSERT_NE(pieceIndex(best), pieceIndex(quiets.move[0]));
    int16_t* row = mainThread.continuation[0][5];
    updateContinuation(row, nullptr, best, 6, quiets);
    EXPECT_GT(row[pieceIndex(best)], 0);
    EXPECT_LT(row[pieceIndex(quiets.move[0])], 0);
    EXPECT_EQ(std::count_if(&NO_CONTINUATION[0], &NO_CONTINUATION[0] + 512, [](int16_t v) { return v != 0; }), 0);
    // Many cutoffs keep the entries in bounds.
    for (int i = 0; i < 200; i++) updateContinuation(row, nullptr, best, 30, quiets);
    EXPECT_LE(row[pieceIndex(best)], 512);
    EXPECT_GE(row[pieceIndex(quiets.move[0])], -512);
    // With no history the continuation decides: the taught move comes first, through
    // either of the two rows.
    for (int which = 0; which < 2; which++) {
        MoveList list = quiets;
        int scores[MAX_MOVES];
        scoreQuiets(mainThread, list, scores, which == 0 ? row : NO_CONTINUATION, which == 0 ? NO_CONTINUATION : row);
        EXPECT_EQ(pickQuietScored(mainThread, list, scores, 0, 3), best);
        EXPECT_EQ(scores[0], quietValue(mainThread, best, row, NO_CONTINUATION)) << "the scores move with their moves";
    }
    std::memset(mainThread.continuation, 0, sizeof mainThread.continuation);
}
