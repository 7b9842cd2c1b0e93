#pragma once
// Front-end settings, written by the command interpreter (also in the middle of a search).
#include "position/board.h"
#include "search/limits.h" // pondering and nodeRate, which the search reads

extern int engineSide;      // 0 White, 1 Black, -1 none (force mode or analysis)
extern int timeLeft;        // centiseconds, from "time"
extern int maxDepth;        // last iteration, and the depth of perft and divide
extern uint8_t ponderOn;    // "hard" 1, "easy" 0
extern uint8_t analyzing;
extern Move ponderMove;     // the predicted reply made on the game, 0 when none
extern char pendingLine[256];
extern uint8_t noPost;      // 1 after "nopost": no thinking lines (0, the default, prints them)
extern uint8_t kibitzOn;
extern int moveTime;        // ms per move from "st", 0 = not set
extern int levelMoves;      // moves per time control, 0 = whole game
extern int levelIncrement;  // ms per move
extern char levelBase[16];  // base-time token of "level", stored only
extern int randomLevel;     // 0..5 added to the evaluation after "random"; 0 = off. The game's:
                            // each search takes it for its own
