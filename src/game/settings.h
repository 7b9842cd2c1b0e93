#pragma once
// Front-end settings, written by the command interpreter (also in the middle of a search).
#include "position/board.h"

extern int engineSide;      // 0 White, 1 Black, -1 none (force mode or analysis)
extern int timeLeft;        // centiseconds, from "time"
extern int maxDepth;        // last iteration, and the depth of perft and divide
extern uint8_t ponderOn;    // "hard" 1, "easy" 0
extern uint8_t analyzing;
extern int pondering;       // the running or next search has no time limit and plays no move:
                            // set while pondering and also while analysing
extern Move ponderMove;     // the predicted reply made on the board, 0 when none
extern char pendingLine[256];
extern uint8_t noPost;      // 1 after "nopost": no thinking lines (0, the default, prints them)
extern uint8_t kibitzOn;
extern int moveTime;        // ms per move from "st", 0 = not set
extern int levelMoves;      // moves per time control, 0 = whole game
extern int levelIncrement;  // ms per move
extern char levelBase[16];  // base-time token of "level", stored only
extern int nodeRate;        // "nps": nodes per second of the engine's clock; 0 = the wall clock
