// Mate announcements as a promise: the distance shown is the exact one for either side, the
// line behind it ends in the mate, and "go mate" searches until it has one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "movegen/attacks.h"
#include "protocol/legality.h"
#include "protocol/uci_session.h"
#include "support/three_piece_solver.h"

namespace {

// The score of the last info line before "bestmove", and that line's moves.
struct Answer {
    std::string best, score;
    std::vector<std::string> line;
    int depth = 0;
};

Answer search(UciEngine& u, const std::string& fen, const std::string& go, int timeoutMs = 60000) {
    u.send("ucinewgame");
    u.send("position fen " + fen);
    u.send(go);
    std::vector<UciInfo> infos;
    Answer a;
    a.best = u.readBestMove(&infos, nullptr, timeoutMs);
    if (!infos.empty()) {
        a.score = infos.back().score;
        a.line = infos.back().pv;
        a.depth = infos.back().depth;
    }
    return a;
}

// Whether the moves, played from fen, are legal and end in checkmate.
bool endsInMate(const char* fen, const std::vector<std::string>& line) {
    std::vector<std::string> played;
    for (const std::string& m : line) {
        if (!legalAfter(fen, played, m)) return false;
        played.push_back(m);
    }
    legalAfter(fen, played, "none"); // leaves the position after the line on the board
    MoveList list;
    generateLegal(game, game.sideToMove, list);
    return list.count == 0 && attackersOf(game, game.kingSquare[game.sideToMove], game.sideToMove) != 0;
}

int squareOf(const std::string& fen, char piece) {
    int sq = 56;
    for (char c : fen) {
        if (c == ' ') break;
        if (c == '/') sq -= 16;
        else if (c >= '1' && c <= '8') sq += c - '0';
        else if (c == piece) return sq;
        else sq++;
    }
    return -1;
}

} // namespace

TEST(MateAnnouncement, DistancesOfThreePieceEndingsAreExact) {
    // The defender to move, held against an exhaustive solve: the longest defence is the
    // distance shown. The first is mated in 6, and e6f6 holds out longest.
    const char* const fens[] = {
        "8/8/4k3/Q7/3K4/8/8/8 b - - 0 1",      "8/8/8/8/1Q6/7K/8/7k b - - 0 1",
        "8/8/8/8/8/5K2/3Q4/7k b - - 0 1",      "8/8/8/6Q1/8/3K4/k7/8 b - - 0 1",
        "8/8/8/8/4KQ2/8/6k1/8 b - - 0 1",      "1Q6/8/2K5/8/8/8/k7/8 b - - 0 1",
        "8/8/8/5K2/8/2Q1k3/8/8 b - - 0 1",     "1k6/8/8/5Q2/3K4/8/8/8 b - - 0 1",
        "8/8/8/8/8/8/3K3k/5Q2 b - - 0 1",      "6k1/2K5/8/8/8/4Q3/8/8 b - - 0 1",
        "8/3k4/5Q2/8/8/K7/8/8 b - - 0 1",      "8/3Q4/7k/8/8/8/5K2/8 b - - 0 1",
        "8/8/K7/8/8/6Q1/1k6/8 b - - 0 1",      "8/4K3/8/8/8/5Q2/8/6k1 b - - 0 1",
        "8/8/3Q4/5K2/8/8/4k3/8 b - - 0 1",     "1k3K2/8/8/8/8/6Q1/8/8 b - - 0 1",
        "8/8/7K/2Q5/8/7k/8/8 b - - 0 1",       "8/8/8/K1Q5/8/8/2k5/8 b - - 0 1",
        "3k4/R7/4K3/8/8/8/8/8 b - - 0 1",      "7k/8/8/8/7K/8/8/4R3 b - - 0 1",
        "8/4R3/8/8/2K5/8/1k6/8 b - - 0 1",     "8/8/8/4R3/8/3K4/1k6/8 b - - 0 1",
        "8/8/8/7R/5K2/8/6k1/8 b - - 0 1",      "k7/8/8/8/1R6/8/3K4/8 b - - 0 1",
        "1k6/8/2K5/8/R7/8/8/8 b - - 0 1",      "4k3/2R5/8/8/2K5/8/8/8 b - - 0 1",
        "4K3/7k/8/8/R7/8/8/8 b - - 0 1",       "8/8/8/8/5R2/5K2/8/k7 b - - 0 1",
        "7k/4R3/8/8/8/2K5/8/8 b - - 0 1",      "8/8/k4K2/4R3/8/8/8/8 b - - 0 1",
        "8/8/k7/4K3/2R5/8/8/8 b - - 0 1",      "8/8/8/k7/8/1K6/1R6/8 b - - 0 1",
    };
    const ThreePieceSolver queen('Q'), rook('R');
    UciEngine u;
    ASSERT_TRUE(u.ready());
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const std::string f = fen;
        const bool hasQueen = squareOf(f, 'Q') >= 0;
        const ThreePieceSolver& solver = hasQueen ? queen : rook;
        const int plies = solver.plies(squareOf(f, 'K'), squareOf(f, hasQueen ? 'Q' : 'R'), squareOf(f, 'k'), false);
        ASSERT_GT(plies, 0);
        const Answer a = search(u, f, "go depth 30");
        EXPECT_EQ(a.score, "mate -" + std::to_string(plies / 2));
        if (f.rfind("8/8/4k3/Q7", 0) == 0) {
            EXPECT_EQ(a.best, "e6f6");
        }
        EXPECT_TRUE(endsInMate(fen, a.line));
    }
    EXPECT_EQ(u.quit(), 0);
}

TEST(MateAnnouncement, MateInNIsShownAtDepthTwoNPlusTwo) {
    // Shortest mates, each checked with another engine's deep search and its "go mate" for
    // one move less. The line shown ends in the mate.
    struct Case { int n; const char* fen; };
    const Case cases[] = {
        {1, "1Q6/8/7R/8/8/k1B4r/8/1K2b3 w - - 0 1"},
        {2, "6R1/1PQ3n1/b7/1k6/8/B4K1p/8/3r3N w - - 0 1"},
        {2, "8/2R1K3/k1N5/2rP4/1B6/8/1P6/6Q1 w - - 0 1"},
        {3, "3B4/3r4/3Q3R/n7/6pp/5k2/8/5Kb1 w - - 0 1"},
        {3, "3k4/8/3N1R2/8/B2P1Kb1/PQ6/3r4/n7 w - - 0 1"},
        {3, "8/R3N1k1/3r4/8/3P4/1Q5K/B7/8 w - - 0 1"},
        {4, "3r4/1k6/2b5/6R1/4Q3/B5K1/8/n7 w - - 0 1"},
        {4, "4kr2/B7/1b2N3/2Q3R1/8/K5p1/8/2n5 w - - 0 1"},
        {4, "8/2K1N3/1Q6/2P2b2/8/7r/8/3RB1k1 w - - 0 1"},
        {5, "6Kn/8/3r4/8/1Q2b2k/3p4/2B5/NR6 w - - 0 1"},
        {5, "6b1/3k2Np/B6P/2R1p3/nP6/Q6r/5K2/8 w - - 0 1"},
        {5, "8/5R2/2r1P3/4P3/5N1k/2b1B3/2Q5/K7 w - - 0 1"},
        {6, "1K6/5k2/1Q4r1/8/7P/7R/8/2N3B1 w - - 0 1"},
        {6, "3B2N1/Q7/1b6/4K3/R7/8/6r1/1k6 w - - 0 1"},
        {6, "6R1/3N3k/3K1b1p/1pp5/1Q5B/5PP1/1n1r4/8 w - - 0 1"},
        {6, "6R1/b7/2P5/8/k4KN1/1nB4P/2Q5/4r3 w - - 0 1"},
        {6, "8/2Pn3Q/8/3r2N1/4B3/1k6/3K1R2/b7 w - - 0 1"},
        {7, "3b1n2/Q2P4/2p2p2/1R5P/P5r1/kB6/1p6/2K1N3 w - - 0 1"},
        {7, "N1r5/8/2n2k1p/8/1RQP2P1/7b/6B1/1K6 w - - 0 1"},
        {8, "2K4k/8/5n2/3Q4/1r6/5RB1/3p4/5b2 w - - 0 1"},
    };
    UciEngine u;
    ASSERT_TRUE(u.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const Answer a = search(u, c.fen, "go depth " + std::to_string(2 * c.n + 2));
        EXPECT_EQ(a.score, "mate " + std::to_string(c.n));
        EXPECT_EQ(int(a.line.size()), 2 * c.n - 1);
        EXPECT_TRUE(endsInMate(c.fen, a.line));
    }
    EXPECT_EQ(u.quit(), 0);
}

TEST(MateAnnouncement, FiftiethMoveMateAndTheWholeLine) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    // The move that completes the fifty moves mates.
    Answer a = search(u, "7k/8/6K1/8/8/8/8/R7 w - - 99 150", "go depth 30");
    EXPECT_EQ(a.best, "a1a8");
    EXPECT_EQ(a.score, "mate 1");
    EXPECT_EQ(a.depth, 7);
    // Table cut-offs end the searched line after d8c8; the table's move completes it.
    a = search(u, "3k4/8/3K4/8/8/8/8/4Q3 w - - 0 1", "go depth 20");
    EXPECT_EQ(a.score, "mate 2");
    EXPECT_EQ(a.line.size(), 3u);
    EXPECT_TRUE(endsInMate("3k4/8/3K4/8/8/8/8/4Q3 w - - 0 1", a.line));
    EXPECT_EQ(u.quit(), 0);
}

TEST(MateAnnouncement, GoMateSearchesUntilTheMateIsProven) {
    struct Case { const char* fen; const char* go; const char* best; const char* score; };
    const Case cases[] = {
        // Today's depth 2N - 1 would stop at depth 1 with f2f3.
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 1", "d1d8", "mate 1"},
        {"3k4/8/3K4/8/8/8/8/4Q3 w - - 0 1", "go mate 4", "e1e4", "mate 2"},
        {"3k4/8/3N1R2/8/B2P1Kb1/PQ6/3r4/n7 w - - 0 1", "go mate 4", nullptr, "mate 3"},
        // Mated whatever it does: the longest defence.
        {"8/8/4k3/Q7/3K4/8/8/8 b - - 0 1", "go mate 2", "e6f6", "mate -6"},
    };
    UciEngine u;
    ASSERT_TRUE(u.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const Answer a = search(u, c.fen, c.go, 10000);
        EXPECT_FALSE(a.best.empty());
        if (c.best) {
            EXPECT_EQ(a.best, c.best);
        }
        EXPECT_EQ(a.score, c.score);
    }

    // No mate to be had: the search goes on until "stop".
    u.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
    u.send("go mate 3");
    std::vector<std::string> seen;
    EXPECT_FALSE(u.process().readUntil("bestmove", 1500, &seen, true));
    u.send("stop");
    EXPECT_FALSE(u.readBestMove(nullptr, nullptr, 5000).empty());
    EXPECT_EQ(u.quit(), 0);
}
