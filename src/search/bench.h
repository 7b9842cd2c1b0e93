#pragma once
// The fixed-depth search benchmark of the "bench" command line mode.

// Searches the built-in positions, prints one line each and the total; returns the exit status.
int runBench(int depth);
