#pragma once
// A force-mode engine session in a fresh working directory, synchronised by "ping".
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "protocol/engine_process.h"
#include "support/scratch_dir.h"

namespace game_session {

constexpr int TIMEOUT_MS = 10000;

// A fresh working directory, so that no book file is found unless a test writes one.
using TempDir = ScratchDir;

class Session {
public:
    explicit Session(const TempDir& dir) : engine_({}, dir.path()) {}

    bool started() { return engine_.started(); }

    // Sends a line, then a ping; the stdout lines that came before the answer.
    std::vector<std::string> exchange(const std::string& line) {
        engine_.send(line);
        std::string pong = "pong " + std::to_string(++pings_);
        engine_.send("ping " + std::to_string(pings_));
        std::vector<std::string> seen;
        bool answered = engine_.readUntil(pong, TIMEOUT_MS, &seen);
        EXPECT_TRUE(answered) << "no " << pong << " after " << line;
        if (answered) seen.pop_back();
        // The ping handles the line after it at once; an empty one lets the next line
        // reach the main loop as if no ping had come.
        engine_.send("");
        return seen;
    }

    // Perft counts of depth 1 and 2 in the position on the board. Perft stops at pending
    // input, so nothing is sent until its lines are in.
    std::vector<std::string> perft() {
        exchange("sd 2");
        engine_.send("perft");
        std::vector<std::string> lines(2);
        for (std::string& l : lines) EXPECT_TRUE(engine_.readLine(l, TIMEOUT_MS)) << "perft";
        return lines;
    }

    // Waits until stderr holds at least n bytes.
    std::string stderrText(size_t n) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
        while (engine_.stderrText().size() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return engine_.stderrText();
    }

    std::string stderrNow() { return engine_.stderrText(); }

    EngineProcess& engine() { return engine_; }

private:
    EngineProcess engine_;
    int pings_ = 0;
};

using Lines = std::vector<std::string>;

} // namespace game_session
