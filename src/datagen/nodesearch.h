#pragma once
// A search of one position by a node budget, as openings and self-play games use it: on
// the main thread alone, without input, clock or the protocols' settings.
#include <cstdint>

#include "position/board.h"

struct NodeSearchResult {
    Move move;         // the best move of the last complete iteration; 0 when there is no legal move
    int score;         // its score, side to move's view
    Bitboard checkers; // of the side to move
    uint64_t nodes;
};

// Iterations start until softNodes are spent (with predict, also not when the next one is
// expected to end further past softNodes than the search stands short of them); hardNodes
// stops the search inside one, whose result is then dropped for the last complete one. The table is left as it is: the caller
// clears it when the search must not depend on earlier ones. False when pos has no legal
// move (checkers tells mate from stalemate).
bool searchByNodes(const Position& pos, uint64_t softNodes, uint64_t hardNodes, NodeSearchResult& r,
                   bool predict = false);
