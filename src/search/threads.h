#pragma once
// The threads that search together. The main thread is the one that reads input, watches
// the clock, prints and chooses the move; helpers search the same root on their own boards
// and only fill the shared table. Helpers are started once, when the count is set, and wait
// between searches.
#include <cstdint>

#include "search/searchthread.h"

inline constexpr int MAX_SEARCH_THREADS = 256;

extern int searchThreads; // 1 by default: the single-thread search; written between searches

// Sets the number of search threads, clamped to 1..MAX_SEARCH_THREADS, starting or ending
// helpers to match (fewer when the system refuses a thread). Called during a search (between
// startHelpers and stopHelpers) it takes effect when that search has stopped.
void setSearchThreads(int n);
// Sets the helpers searching main's root (its board, random level and line, as
// resetForSearch left them); nothing with one thread. Call it right before the main
// thread's iterative deepening starts.
void startHelpers(const SearchThread& main);
// Stops the helpers and waits until they are idle again; call it when the main thread's
// search has ended.
void stopHelpers();
// The nodes counted by every searching thread, the main one included. The helpers' share
// is brought up to date every few thousand nodes, and exactly when they stop.
uint64_t totalNodes();
// The quiescence nodes among them.
uint64_t totalQNodes();

// A helper's share of the search's poll: counts up to date, stop when asked.
void helperPoll(SearchThread& t);
// Clears the history and correction tables of every search thread (a new game); never
// call it during a search.
void clearSearchHistories();
// Runs job(index, count) on every search thread at once, the calling (main) thread as
// index 0, and returns when all are done. Never call it during a search.
void runOnSearchThreads(void (*job)(int index, int count));
