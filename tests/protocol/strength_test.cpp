// Play at a chosen strength, through both protocols: each level keeps to its budget, still
// plays legal moves that the interface may restrict, varies them at the low levels, and
// never misses a move that wins outright.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "protocol/legality.h"
#include "protocol/uci_session.h"
#include "search/strength.h"

namespace {

// The poll tests the node budget every 8192 nodes.
constexpr unsigned long long POLL_NODES = 8192;
const char* const CLOCK = "go wtime 10000 btime 10000 winc 100 binc 100";

void limitStrength(UciEngine& u, int elo) {
    u.send("setoption name UCI_LimitStrength value true");
    u.send("setoption name UCI_Elo value " + std::to_string(elo));
}

} // namespace

TEST(Strength, EachLevelKeepsToItsBudgetAndTheHigherSearchDeeper) {
    int lastDepth = 0;
    // A long move time: the budget, not the clock, ends these searches.
    for (int elo : {STRENGTH_ELO_MIN, 1500, 1800, 2100}) {
        SCOPED_TRACE(elo);
        UciEngine u;
        ASSERT_TRUE(u.ready());
        limitStrength(u, elo);
        u.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
        u.send("go movetime 20000");
        std::vector<UciInfo> infos;
        const std::string best = u.readBestMove(&infos);
        EXPECT_TRUE(legalAfter(START, {"e2e4", "e7e5", "g1f3", "b8c6"}, best)) << best;
        ASSERT_FALSE(infos.empty());
        // The deepening's budget, and as much again for scoring the root moves one by one.
        const uint64_t budget = strengthLevel(elo).nodes;
        EXPECT_LE(infos.back().nodes, 2 * (budget + POLL_NODES));
        EXPECT_GE(infos.back().depth, lastDepth);
        lastDepth = infos.back().depth;
        EXPECT_EQ(u.quit(), 0);
    }
}

TEST(Strength, TheLowestLevelVariesItsMovesButTakesAFreeQueen) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    limitStrength(u, STRENGTH_ELO_MIN);
    std::set<std::string> opening;
    for (int i = 0; i < 8; i++) {
        u.send("ucinewgame");
        u.send("position startpos");
        u.send(CLOCK);
        const std::string best = u.readBestMove();
        EXPECT_TRUE(legalAfter(START, {}, best)) << best;
        opening.insert(best);
    }
    EXPECT_GE(opening.size(), 2u);
    // The knight takes the undefended queen: the error never outweighs a queen.
    const char* queen = "rnb1kbnr/pppp1ppp/8/4q3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1";
    for (int i = 0; i < 6; i++) {
        u.send("ucinewgame");
        u.send(std::string("position fen ") + queen);
        u.send(CLOCK);
        EXPECT_EQ(u.readBestMove(), "f3e5");
    }
    EXPECT_EQ(u.quit(), 0);
}

// The last line before bestmove describes the move played, whichever the level chose, so that
// an interface shows the line and the score of that move.
TEST(Strength, TheLastLineIsTheMovePlayed) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    limitStrength(u, STRENGTH_ELO_MIN);
    int other = 0; // searches whose deepening preferred another move than the one played
    for (const char* moves : {"", "e2e4 e7e5", "d2d4 d7d5 c2c4", "e2e4 c7c5 g1f3", "g1f3 g8f6", "e2e4 e7e6 d2d4 d7d5"}) {
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(moves);
            u.send("ucinewgame");
            u.send(std::string("position startpos moves ") + moves);
            u.send(CLOCK);
            std::vector<UciInfo> infos;
            const std::string best = u.readBestMove(&infos);
            ASSERT_GE(infos.size(), 2u);
            ASSERT_FALSE(infos.back().pv.empty());
            EXPECT_EQ(infos.back().pv[0], best);
            const UciInfo& deepest = infos[infos.size() - 2];
            if (!deepest.pv.empty() && deepest.pv[0] != best) other++;
        }
    }
    // The fixture shows the fault only when the level played other moves than its deepening's.
    EXPECT_GT(other, 0);
    EXPECT_EQ(u.quit(), 0);
}

TEST(Strength, SearchMovesStopAndAnalysisAreTheInterfaces) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    limitStrength(u, STRENGTH_ELO_MIN);
    u.send("position startpos");
    for (int i = 0; i < 4; i++) {
        u.send(std::string(CLOCK) + " searchmoves a2a3 h2h4");
        const std::string best = u.readBestMove();
        EXPECT_TRUE(best == "a2a3" || best == "h2h4") << best;
    }
    // A ponder search at a level ends at its budget and waits for the interface.
    u.send("go ponder wtime 10000 btime 10000");
    EXPECT_EQ(u.readTo("bestmove", 300).back(), "<timed out>");
    u.send("stop");
    EXPECT_TRUE(legalAfter(START, {}, u.readBestMove(nullptr, nullptr, 2000)));
    // Analysis keeps the full strength: far past the level's budget.
    u.send("go infinite");
    u.readTo("bestmove", 1500);
    u.send("stop");
    std::vector<UciInfo> infos;
    u.readBestMove(&infos, nullptr, 2000);
    ASSERT_FALSE(infos.empty());
    EXPECT_GT(infos.back().nodes, 4 * strengthLevel(STRENGTH_ELO_MIN).nodes);
    EXPECT_EQ(u.quit(), 0);
}

TEST(Strength, CecpSetsTheLevelThroughItsDialog) {
    EngineProcess e;
    ASSERT_TRUE(e.started());
    for (const char* line : {"xboard", "protover 2", "option UCI_LimitStrength=1",
                             "option UCI_Elo=1320", "new", "level 0 10 0.1", "post", "go"})
        e.send(line);
    std::vector<std::string> seen;
    ASSERT_TRUE(e.readUntil("move ", 10000, &seen, true));
    const std::string move = seen.back().substr(5);
    EXPECT_TRUE(legalAfter(START, {}, move)) << move;
    // The thinking lines stay within the level's budget (their fourth field is the count).
    unsigned long long nodes = 0;
    for (const std::string& l : seen) {
        unsigned long long n;
        if (std::sscanf(l.c_str(), "%*d %*d %*d %llu", &n) == 1) nodes = n;
    }
    EXPECT_GT(nodes, 0u);
    EXPECT_LE(nodes, 2 * (strengthLevel(STRENGTH_ELO_MIN).nodes + POLL_NODES));
    // The last line is the move played.
    char first[16] = "";
    for (auto l = seen.rbegin(); l != seen.rend() && !first[0]; ++l)
        if (std::sscanf(l->c_str(), "%*d %*d %*d %*u %15s", first) != 1) first[0] = 0;
    EXPECT_EQ(std::string(first), move);
    e.send("quit");
    int status = -1;
    EXPECT_TRUE(e.waitExit(status, 5000));
    EXPECT_EQ(status, 0);
}

TEST(Strength, ALevelPlaysWithTheDesignedEvaluationWhateverUseNnueSays) {
    // At 2100 there is no random error: the level's search is the same whichever evaluation
    // the setting asks for, node for node, and the setting says so.
    std::vector<std::string> lines[2];
    for (int net = 0; net < 2; net++) {
        SCOPED_TRACE(net);
        UciEngine u;
        ASSERT_TRUE(u.ready());
        limitStrength(u, 2100);
        if (net) u.send("setoption name Use NNUE value true");
        u.send("isready");
        const std::vector<std::string> said = u.readTo("readyok");
        EXPECT_EQ(said.size(), net ? 3u : 1u);
        if (net) {
            EXPECT_EQ(said[1], "info string UCI_LimitStrength: the limited levels play with the designed evaluation, "
                               "which they were measured with");
        }
        u.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
        u.send("go movetime 20000");
        std::vector<UciInfo> infos;
        const std::string best = u.readBestMove(&infos);
        ASSERT_FALSE(infos.empty());
        for (const UciInfo& i : infos) lines[net].push_back(shortInfo(i) + " nodes " + std::to_string(i.nodes));
        lines[net].push_back(best);
        EXPECT_EQ(u.quit(), 0);
    }
    EXPECT_EQ(lines[0], lines[1]);
}

// Helpers start their searches after the level has put the network aside; the
// ThreadSanitizer build runs this.
TEST(ThreadsStrength, ALevelWithHelpersAndTheNetworkOnPlaysLegalMoves) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    u.send("setoption name Threads value 4");
    u.send("setoption name Use NNUE value true");
    limitStrength(u, 1500);
    std::vector<std::string> played;
    std::string moves;
    for (int ply = 0; ply < 6; ply++) {
        u.send("position startpos" + (played.empty() ? std::string() : " moves" + moves));
        u.send(CLOCK);
        const std::string best = u.readBestMove();
        ASSERT_TRUE(legalAfter(START, played, best)) << "ply " << ply << ": " << best;
        played.push_back(best);
        moves += " " + best;
    }
    // Analysis keeps the network: it still answers.
    u.send("position startpos moves" + moves);
    u.send("go infinite");
    u.readTo("info depth");
    u.send("stop");
    EXPECT_TRUE(legalAfter(START, played, u.readBestMove()));
    EXPECT_EQ(u.quit(), 0);
}
