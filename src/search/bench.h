#pragma once
// The fixed-depth search benchmark of the "bench" command line mode.

// Searches the built-in positions with threads search threads, prints one line each and
// the total (nodes of all threads); returns the exit status.
int runBench(int depth, int threads = 1);
