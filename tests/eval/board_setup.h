#pragma once
// Shared by the evaluation, exchange, ordering and quiescence tests: start-up tables once,
// positions from FEN, and legal moves picked by their squares.
#include <gtest/gtest.h>

#include <string>

#include "game/game.h"
#include "movegen/generate.h"
#include "position/init.h"
#include "support/legal_move.h"


class PositionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEngineTables(); }
    static bool setUp(const std::string& fen) { return setupGame(fen.c_str(), 0); }
};
