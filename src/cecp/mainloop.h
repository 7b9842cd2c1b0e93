#pragma once
// Start-up and the main loop.

// Streams, keys, tables and the book; call once before anything else.
void startup();
// Runs until "quit" or the end of input, taking firstLine (already read, 256 bytes at most)
// as the first line of input; returns the exit status.
int mainLoop(const char* firstLine);
// Parses line as a move of side and plays it, or reports it; true when it was played and
// the game goes on.
bool handleMoveLine(char* line, int side);
