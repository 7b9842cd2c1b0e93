#pragma once
// A fresh search state for the search unit tests: the input is never polled, no clock.
#include <gtest/gtest.h>

#include <cstring>

#include "eval/eval.h"
#include "game/settings.h"
#include "position/fen.h"
#include "position/init.h"
#include "search/ordering.h"
#include "search/search.h"

// Sets up fen (the table cleared unless clear is 0) with an empty line and counters.
inline void prepare(const char* fen, int clear = 1) {
    initEngineTables();
    ASSERT_TRUE(setupPosition(fen, clear)) << fen;
    clearOrdering();
    std::memset(pv, 0, sizeof pv);
    searchPollsInput = false;
    pondering = 0;
    randomLevel = 0;
    stopSearch = 0;
    nodes = qnodes = 0;
    startTime = 0;
    timeBudget = ~uint64_t(0) >> 1;
}
