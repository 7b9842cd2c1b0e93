#pragma once
// Shared set-up for the game-level unit tests: tables once, positions from FEN, moves from text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/game.h"
#include "game/book.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "position/fen.h"
#include "position/init.h"
#include "support/legal_move.h"

inline void ensureTables() { initEngineTables(); }

// Sets up fen (START_FEN when null), failing the test when it is refused.
inline void setPosition(const char* fen = nullptr) {
    ensureTables();
    ASSERT_TRUE(setupGame(fen ? fen : START_FEN, 0)) << fen;
}

inline std::string moveText(int m) {
    if (m <= 0) return std::to_string(m);
    char buf[8];
    formatMove(m, buf);
    return buf;
}
