#pragma once
// Input while thinking, and the ponder start, for the CECP loop.

// Reads one line that arrived during a search and handles it; the new value of stopSearch.
int readDuringSearch();
// Makes the expected reply on the game for pondering; true when pondering started.
bool startPonder();
// Settings read during a search for the engine's own move wait until the move is played;
// the main loop takes them, in order, before any other line. False when none waits.
bool takeDeferredLine(char* line);
bool deferredLineWaiting();
