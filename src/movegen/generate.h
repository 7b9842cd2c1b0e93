#pragma once
// Strictly legal move generation in a fixed order (perft output and move ordering rely on it).
#include "position/board.h"

struct MoveList {
    int count = 0;
    Move move[MAX_MOVES];
};

// All legal moves when wantCaptures and wantQuiets are set: the evasions in check,
// else the capture list followed by the quiet list. Sets count to 0 first.
void generateMoves(Position& pos, Bitboard checkers, int side, MoveList& list, int wantCaptures, int wantQuiets);
// Every legal move of a side in check.
void generateEvasions(Position& pos, Bitboard checkers, Bitboard notPinned, int side, Square kingSq, MoveList& list);
// Captures, queen promotions and the pawn moves to the seventh rank of a side not in check.
void generateCaptures(const Position& pos, int side, Square kingSq, Bitboard pinned, MoveList& list);
// The remaining legal moves (under-promotions included) of a side not in check.
void generateQuiets(const Position& pos, int side, Square kingSq, Bitboard pinned, MoveList& list);
// Knight, rook, bishop and queen moves onto targets; movers are the unpinned own pieces.
void generatePieceMoves(const Board& pos, int side, Square kingSq, Bitboard pinned, MoveList& list, Bitboard targets,
                        Bitboard movers, int fillCaptured);
void addMoves(const Board& pos, Move base, Bitboard targets, MoveList& list, int fillCaptured);
void addPromotions(const Board& pos, Square from, int side, Bitboard targets, MoveList& list, int fillCaptured, int withQueen);
void addKingMoves(const Board& pos, Move base, Bitboard targets, MoveList& list, int side, int fillCaptured);

// Convenience: all legal moves of side in pos.
void generateLegal(Position& pos, int side, MoveList& list);
