/*
 * Holds the front end's shared state; what has no initializer starts at zero.
 */
#include "game/settings.h"

int engineSide = -1;
int timeLeft = 30000;
int maxDepth = 64;
uint8_t ponderOn;
uint8_t analyzing;
Move ponderMove;
char pendingLine[256];
uint8_t noPost;
uint8_t kibitzOn;
int moveTime;
int levelMoves;
int levelIncrement;
char levelBase[16];
int randomLevel;
