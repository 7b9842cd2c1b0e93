#include "search/threads.h"

#include "search/quiesce.h"
#include "search/search.h"

int searchThreads = 1;

void setSearchThreads(int n) {
    if (n < 1) n = 1;
    if (n > MAX_SEARCH_THREADS) n = MAX_SEARCH_THREADS;
    searchThreads = n;
}

void startHelpers() {}

void stopHelpers() {}

uint64_t totalNodes() { return nodes + qnodes; }
