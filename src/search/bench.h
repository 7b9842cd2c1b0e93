#pragma once
// The fixed-depth search benchmark of the "bench" command line mode. It is a mode of the
// program itself, not one of the programs in bench/: its node count is the engine's
// signature, and its speed must be that of the very binary users run, with its table,
// threads and build flags.

// Searches the built-in positions with threads search threads, prints one line each and
// the total (nodes of all threads); returns the exit status.
int runBench(int depth, int threads = 1);
