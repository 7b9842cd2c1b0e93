#pragma once
// Shared set-up for the game-level unit tests: tables once, positions from FEN, moves from text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/book.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "position/fen.h"
#include "position/init.h"

inline void ensureTables() { initEngineTables(); }

// Sets up fen (START_FEN when null), failing the test when it is refused.
inline void setPosition(const char* fen = nullptr) {
    ensureTables();
    ASSERT_TRUE(setupPosition(fen ? fen : START_FEN, 0)) << fen;
}

inline std::string moveText(int m) {
    if (m <= 0) return std::to_string(m);
    char buf[8];
    formatMove(m, buf);
    return buf;
}

// Coordinate text of a legal move of the side to move, 0 when it is no legal move.
inline Move legalMove(const char* text) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s", text);
    int m = parseMove(buf, sideToMove, 0);
    return m > 0 ? m : 0;
}
