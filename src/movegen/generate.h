#pragma once
// Strictly legal move generation in a fixed order (perft output and move ordering rely on it).
#include "position/board.h"

struct MoveList {
    int count = 0;
    Move move[MAX_MOVES];
};

// All legal moves when wantCaptures and wantQuiets are set: the evasions in check,
// else the capture list followed by the quiet list. Sets count to 0 first.
void generateMoves(Bitboard checkers, int side, MoveList& list, int wantCaptures, int wantQuiets);
// Every legal move of a side in check.
void generateEvasions(Bitboard checkers, Bitboard notPinned, int side, Square kingSq, MoveList& list);
// Captures, queen promotions and the pawn moves to the seventh rank of a side not in check.
void generateCaptures(int side, Square kingSq, Bitboard pinned, MoveList& list);
// The remaining legal moves (under-promotions included) of a side not in check.
void generateQuiets(int side, Square kingSq, Bitboard pinned, MoveList& list);
// Knight, rook, bishop and queen moves onto targets; movers are the unpinned own pieces.
void generatePieceMoves(int side, Square kingSq, Bitboard pinned, MoveList& list, Bitboard targets,
                        Bitboard movers, int fillCaptured);
void addMoves(Move base, Bitboard targets, MoveList& list, int fillCaptured);
void addPromotions(Square from, int side, Bitboard targets, MoveList& list, int fillCaptured, int withQueen);
void addKingMoves(Move base, Bitboard targets, MoveList& list, int side, int fillCaptured);

// Convenience: all legal moves of side in the current position.
void generateLegal(int side, MoveList& list);
