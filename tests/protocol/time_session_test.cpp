// Time use with the network on a clock that leaves almost nothing: the program plays a game
// against itself as an interface would clock it, and never oversteps.
#include <gtest/gtest.h>

#include <chrono>

#include "protocol/legality.h"
#include "protocol/uci_session.h"

TEST(TimeSession, FortyMovesOnFiftyMillisecondsAndTenAMoveKeepTheClock) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    u.send("setoption name Use NNUE value true");
    u.send("ucinewgame");
    u.send("isready");
    ASSERT_EQ(u.readTo("readyok").back(), "readyok");
    long clock[2] = {50, 50};
    std::vector<std::string> played;
    std::string moves;
    for (int ply = 0; ply < 80; ply++) {
        const int side = ply % 2;
        u.send("position startpos" + (played.empty() ? std::string() : " moves" + moves));
        const auto start = std::chrono::steady_clock::now();
        u.send("go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) + " winc 10 binc 10");
        const std::string best = u.readBestMove(nullptr, nullptr, 2000);
        clock[side] -= long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        ASSERT_GE(clock[side], 0) << "ply " << ply << ": flagged";
        clock[side] += 10;
        if (best == "0000") break; // the game is over
        ASSERT_TRUE(legalAfter(START, played, best)) << "ply " << ply << ": " << best;
        played.push_back(best);
        moves += " " + best;
    }
    EXPECT_EQ(u.quit(), 0);
}
