#pragma once
// Start-up of the tables for unit tests.
#include <unistd.h>
#include "position/fen.h"
#include "position/tables.h"

// Start-up as the program does it, once per test binary. Standard input becomes an empty pipe
// that stays open, so that the input test of perft sees nothing waiting whatever the test
// runner connected.
inline int stdinWriter = -1;
inline void initEngineTables() {
    static bool done = false;
    if (done) return;
    done = true;
    int fds[2];
    if (pipe(fds) == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        stdinWriter = fds[1];
    }
    initZobrist();
    buildTables();
}
