#pragma once
// The number of threads that search together.

inline constexpr int MAX_SEARCH_THREADS = 256;

extern int searchThreads; // 1 by default: the single-thread search

// Sets the number of search threads, clamped to 1..MAX_SEARCH_THREADS. Never call it
// during a search.
void setSearchThreads(int n);
