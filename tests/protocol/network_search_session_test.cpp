// The network's search through both protocols: its time use on clocks that leave almost
// nothing, which must never overstep, and the parameter table, which only the tuning build
// offers as options.
#include <gtest/gtest.h>

#include <chrono>

#include "protocol/legality.h"
#include "protocol/think_session.h"
#include "protocol/uci_session.h"
#include "search/params.h"

namespace {

long msSince(std::chrono::steady_clock::time_point start) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

} // namespace

// The program plays itself as an interface clocks it: 40 moves a side at 50 ms and 10 ms a move.
TEST(NetworkSearchSession, UciFortyMovesOnFiftyMillisecondsAndTenAMoveKeepTheClock) {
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
        clock[side] -= msSince(start);
        ASSERT_GE(clock[side], 0) << "ply " << ply << ": flagged";
        clock[side] += 10;
        if (best == "0000") break; // the game is over
        ASSERT_TRUE(legalAfter(START, played, best)) << "ply " << ply << ": " << best;
        played.push_back(best);
        moves += " " + best;
    }
    EXPECT_EQ(u.quit(), 0);
}

// The same in CECP at 1 s and 0.01 s a move, the clock sent before every move.
TEST(NetworkSearchSession, CecpOneSecondAndAHundredthKeepTheClock) {
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    e.send("xboard");
    e.send("protover 2");
    ASSERT_TRUE(e.readUntil("feature done=1", 5000));
    for (const char* line : {"option Use NNUE=1", "new", "level 0 0:01 0.01"}) e.send(line);
    long clock[2] = {1000, 1000};
    std::vector<std::string> played;
    for (int ply = 0; ply < 80; ply++) {
        const int side = ply % 2;
        e.send("time " + std::to_string(clock[side] / 10));
        e.send("otim " + std::to_string(clock[side ^ 1] / 10));
        const auto start = std::chrono::steady_clock::now();
        e.send("go");
        const std::string move = readMove(e, 3000);
        clock[side] -= msSince(start);
        ASSERT_GE(clock[side], 0) << "ply " << ply << ": flagged";
        clock[side] += 10;
        if (move.empty()) break; // the game is over (or no answer: the next check says)
        ASSERT_TRUE(legalAfter(START, played, move)) << "ply " << ply << ": " << move;
        played.push_back(move);
        // A move that ends the game comes with the result, and the next go gets no move:
        // the ping's answer follows whatever the move brought.
        e.send("ping " + std::to_string(ply));
        bool over = false;
        std::string line;
        while (e.readLine(line, 3000) && line != "pong " + std::to_string(ply))
            if (line.rfind("1-0", 0) == 0 || line.rfind("0-1", 0) == 0 || line.rfind("1/2-1/2", 0) == 0) over = true;
        if (over) break;
    }
    EXPECT_GE(played.size(), 20u);
    e.send("quit");
    int status = -1;
    EXPECT_TRUE(e.waitExit(status, 5000));
}

TEST(NetworkSearchSession, OnlyTheTuningBuildOffersTheParameters) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    int offered = 0;
    for (const std::string& line : u.handshake())
        for (int i = 0; i < SEARCH_PARAM_COUNT; i++)
            if (line.rfind(std::string("option name ") + SEARCH_PARAM_TABLE[i].name + " ", 0) == 0) offered++;
    EXPECT_EQ(offered, TUNING_BUILD ? SEARCH_PARAM_COUNT : 0);
    EXPECT_EQ(u.quit(), 0);
}
