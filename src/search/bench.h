#pragma once
// The fixed-depth search benchmark of the "bench" command line mode. It is a mode of the
// program itself, not one of the programs in bench/: its node count is the engine's
// signature, and its speed must be that of the very binary users run, with its table,
// threads and build flags.

// Searches the built-in positions with threads search threads, prints one line each and
// the total (nodes of all threads); returns the exit status. With net, the network
// evaluates: netFile's, or the one built in when netFile is null (a file refused is
// reported, status 1).
int runBench(int depth, int threads = 1, bool net = false, const char* netFile = nullptr);
