#pragma once
// Shared by the evaluation, exchange, ordering and quiescence tests: start-up tables once,
// positions from FEN, and legal moves picked by their squares.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "movegen/generate.h"
#include "position/init.h"
#include "support/legal_move.h"


class PositionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEngineTables(); }
    static bool setUp(const std::string& fen) { return setupGame(fen.c_str(), 0); }
};

// The same position with the colours exchanged and the board turned upside down.
inline std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, castle, ep, rest;
    in >> board >> side >> castle >> ep;
    std::getline(in, rest);
    std::vector<std::string> ranks;
    std::stringstream rs(board);
    for (std::string r; std::getline(rs, r, '/');) ranks.push_back(r);
    std::string out;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (!out.empty()) out += '/';
        for (char ch : *it) out += std::isupper(ch) ? char(std::tolower(ch)) : char(std::toupper(ch));
    }
    for (char& ch : castle)
        if (ch != '-') ch = std::isupper(ch) ? char(std::tolower(ch)) : char(std::toupper(ch));
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return out + ' ' + (side == "w" ? "b" : "w") + ' ' + castle + ' ' + ep + rest;
}
