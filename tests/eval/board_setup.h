#pragma once
// Shared by the evaluation, exchange, ordering and quiescence tests: start-up tables once,
// positions from FEN, and legal moves picked by their squares.
#include <gtest/gtest.h>

#include <string>

#include "movegen/generate.h"
#include "position/init.h"

inline int squareOf(const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

// The legal move of the side to move from the first two squares of text ("e2e4", "e7e8q").
inline Move legalMove(const char* text) {
    MoveList list;
    generateLegal(sideToMove, list);
    int from = squareOf(text), to = squareOf(text + 2);
    int promo = 0;
    if (text[4]) promo = text[4] == 'q' ? QUEEN : text[4] == 'r' ? ROOK : text[4] == 'b' ? BISHOP : KNIGHT;
    for (int i = 0; i < list.count; i++) {
        Move m = list.move[i];
        if (moveFrom(m) == from && moveTo(m) == to && movePromotion(m) == promo) return m;
    }
    return 0;
}

class PositionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEngineTables(); }
    static bool setUp(const std::string& fen) { return setupPosition(fen.c_str(), 0); }
};
