#pragma once
// The game as the UCI interface sends it: "position" and "ucinewgame".
#include "position/board.h"

// The legal move of side in p whose coordinate text (e2e4, e7e8q; case ignored) is word, else 0.
Move coordinateMove(Position& p, const char* word, int side);

// The half-move after which a "position" move list is refused: the deepest line of a search
// from there still fits the game's ply-indexed stacks without wrapping.
int lastListPly();

// Keeps the book as loadBook has just left it, as the start of every game from the start position.
void keepLoadedBook();
// As CECP "new": reads the book again, sets up the start position, clears the table.
void newUciGame();
// Carries out "position" with args, the text after the command word. A refused FEN, an
// illegal move or an over-long list is reported with "info string" and leaves the game as
// it was before the command; false then.
bool setUciPosition(const char* args);
// Notes that a "position" command was refused (also one on a line too long to read).
void refusePosition();
// After a refused "position" the interface means a board the engine does not have: until
// the next accepted one, "go" gets "bestmove 0000" at once, with an "info string" that
// says why. True when it answered so.
bool answerGoWithoutPosition();
// Notes the game's position as the root of a search, so that the next "position"
// that continues from it along the search's line keeps that line as the first to try.
void noteSearchRoot();
