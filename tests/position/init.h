#pragma once
// Start-up as the program does it, once per test binary.
#include "position/fen.h"
#include "position/tables.h"

inline void initEngineTables() {
    static bool done = false;
    if (done) return;
    done = true;
    initZobrist();
    buildTables();
}
