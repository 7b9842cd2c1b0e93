#pragma once
// Play at a chosen strength. A level gives the search a node budget that grows with the
// rating, and it chooses its move among the root moves by their scores plus a random error
// that grows as the level falls, so that it misjudges close moves often and lets material
// go now and then, as a weaker player does, but never by a queen.
// Everything here is off unless strengthLimited is set.
#include <cstdint>

#include "position/board.h"
#include "search/searchthread.h"

inline constexpr int STRENGTH_ELO_MIN = 1320;
inline constexpr int STRENGTH_ELO_MAX = 2250; // the full engine at 10 s + 0.1 s a game
inline constexpr int STRENGTH_ELO_DEFAULT = 2000;

// Written by the protocols' options, read by the root drivers.
extern bool strengthLimited;
extern int strengthElo; // STRENGTH_ELO_MIN..STRENGTH_ELO_MAX

// A level's limits.
struct StrengthLevel {
    uint64_t nodes; // the deepening's budget; 0 for none
    int noise;      // the spread of the error added to each root move's score, centipawns
};
StrengthLevel strengthLevel(int elo);

// Call before the deepening of every search, after beginSearch readied t; playsMove is false
// for analysis, which keeps the full strength. Lowers nodeLimit to the level's budget when the
// strength is limited, and the search (t and the helpers it starts) then evaluates with the
// designed evaluation, which the levels were measured with, whatever Use NNUE says.
void beginStrengthSearch(SearchThread& t, bool playsMove);
// True while a limited level's search runs: the network stays out of it.
bool strengthKeepsDesignedEval();
// The move a level chose: the depth of the search that scored it and its score there (the
// error left out), for the last line shown, which must describe the move played. Depth 0
// when no choice was made and the deepening's own line stands.
struct StrengthChoice {
    int depth = 0;
    int score = 0;
};
// Call after the deepening (helpers stopped), before the move is taken from t.pv[0]: at a level
// with noise, scores each root move with a search of its own one ply short of the deepening
// (a deepening that keeps several lines has these scores already), adds the error and puts
// the chosen move's line into t.pv[0]. It stops as the search does, on input or the clock,
// choosing among the moves scored by then. Restores nodeLimit. Nothing when the strength is
// not limited.
StrengthChoice chooseStrengthMove(SearchThread& t, Bitboard rootCheckers, int depthReached);
