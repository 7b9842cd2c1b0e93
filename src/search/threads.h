#pragma once
// The threads that search together. The main thread is the one that reads input, watches
// the clock, prints and chooses the move; helpers only fill the shared table.
#include <cstdint>

inline constexpr int MAX_SEARCH_THREADS = 256;

extern int searchThreads; // 1 by default: the single-thread search

// Sets the number of search threads, clamped to 1..MAX_SEARCH_THREADS. Never call it
// during a search.
void setSearchThreads(int n);
// Sets the helpers searching the position on the board; nothing with one thread. Call it
// right before the main thread's iterative deepening starts.
void startHelpers();
// Stops the helpers and waits until they are idle again; call it when the main thread's
// search has ended.
void stopHelpers();
// The nodes counted by every searching thread, the main one included.
uint64_t totalNodes();
