#pragma once
// The UCI options: the lines that announce them and "setoption".
#include <cstdint>

struct UciOptions {
    bool ownBook = true;      // the engine plays from its own book
    bool ponder = true;       // the interface may let the engine ponder; announced only
    int moveOverheadMs = 10;  // taken off the clock before the time is allocated
};
extern UciOptions uciOptions;

// The largest table the Hash option accepts, in MiB (the fuzz target lowers it).
extern int hashOptionMaxMb;

// Prints one "option" line per option.
void printOptionLines();
// Carries out "setoption" with args, the text after the command word; reports what it
// cannot do with an "info string" line. Never call it during a search.
void setOption(const char* args);
