#pragma once
// The opening book, built from the engine's own earlier games.
#include <cstdint>
#include <cstdio>
#include "position/board.h"

inline constexpr int BOOK_GAMES = 8192;
inline constexpr int BOOK_PLIES = 32;
inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline constexpr const char* DEFAULT_BOOK_FILE = "zanbook.pgn";
inline constexpr int BOOK_FILE_SIZE = 4096; // the longest name, its terminating zero included

extern int bookSide[BOOK_GAMES]; // 0 White, 1 Black, 2 free or dropped
extern int bookCount[2];
extern Move bookMoves[BOOK_GAMES][BOOK_PLIES];

// The file that loadBook reads, DEFAULT_BOOK_FILE in the working directory until set; an
// empty name reads none. False, keeping the old name, when the name does not fit.
bool setBookFile(const char* name);
const char* bookFile();
// Reads bookFile(), sets up the start position (table cleared), engineSide = 1, randomLevel = 0.
void loadBook();
// The same from an open stream (nullptr: no book).
void loadBookFrom(FILE* f);
// Drops the games that did not play m at ply p - 1 or have no move at ply p.
void filterBook(Move m, int p);
// A random live game's move for side at the current ply, 0 when none (the book is then off).
Move bookMove(int side, uint64_t t);
