#pragma once
// A fresh search state for the search unit tests: the input is never polled, no clock.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "eval/eval.h"
#include "game/settings.h"
#include "position/fen.h"
#include "position/init.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/tt.h"

// Sets up fen on the main search thread's board, the table cleared.
inline bool setupBoard(const char* fen) {
    if (!setupPosition(mainThread.board, fen)) return false;
    clearHashTable();
    return true;
}

// Sets up fen on the main search thread's board (the table cleared unless clear is 0) with
// an empty line and counters.
inline void prepare(const char* fen, int clear = 1) {
    initEngineTables();
    ASSERT_TRUE(setupPosition(mainThread.board, fen)) << fen;
    if (clear) clearHashTable();
    clearOrdering(mainThread);
    std::memset(mainThread.pv, 0, sizeof mainThread.pv);
    mainThread.limits = &protocolLimits;
    searchPollsInput = false;
    pondering = 0;
    randomLevel = mainThread.randomLevel = 0;
    mainThread.stop = 0;
    mainThread.nodes = mainThread.qnodes = 0;
    startTime = 0;
    timeBudget = ~uint64_t(0) >> 1;
}
