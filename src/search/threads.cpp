#include "search/threads.h"

int searchThreads = 1;

void setSearchThreads(int n) {
    if (n < 1) n = 1;
    if (n > MAX_SEARCH_THREADS) n = MAX_SEARCH_THREADS;
    searchThreads = n;
}
