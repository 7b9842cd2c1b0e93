#pragma once
// Checks a move the engine announced against the rules, in this process.
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/movetext.h"
#include "movegen/generate.h"
#include "position/fen.h"
#include "position/init.h"
#include "position/makemove.h"

// True when candidate is a legal move after the moves played from fen.
inline bool legalAfter(const char* fen, const std::vector<std::string>& played, const std::string& candidate) {
    initEngineTables();
    if (!setupGame(fen, 0)) return false;
    for (const std::string& text : played) {
        char buf[16];
        std::strncpy(buf, text.c_str(), sizeof buf - 1);
        buf[sizeof buf - 1] = 0;
        int m = parseMove(game, buf, game.sideToMove, 0);
        if (m <= 0) return false;
        makeMove(game, m, game.sideToMove);
        game.sideToMove ^= 1;
    }
    MoveList list;
    generateLegal(game, game.sideToMove, list);
    for (int i = 0; i < list.count; i++) {
        char text[8];
        formatMove(list.move[i], text);
        if (candidate == text) return true;
    }
    return false;
}

inline constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
