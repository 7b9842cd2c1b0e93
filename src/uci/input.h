#pragma once
// UCI input: reading lines, telling the commands apart, and the lines that arrive while a
// search runs.
#include <cstdint>

// A line holds a "position" command of a game as long as the stacks allow, with room to spare.
inline constexpr int UCI_LINE_SIZE = 8192;

enum UciCommand {
    UCI_BLANK,   // nothing but blanks
    UCI_UNKNOWN, // no command word at all
    UCI_UCI,
    UCI_DEBUG,
    UCI_ISREADY,
    UCI_SETOPTION,
    UCI_REGISTER,
    UCI_NEWGAME,
    UCI_POSITION,
    UCI_GO,
    UCI_STOP,
    UCI_PONDERHIT,
    UCI_QUIT,
};

// The command of line and, in args, the text after its word. Unknown words before a
// command word are passed over, as the protocol asks.
UciCommand findUciCommand(const char* line, const char** args);

// The next line into buf (UCI_LINE_SIZE bytes), without its line end: the line that a
// search left for the loop first, else one from standard input. False at the end of input.
// A line too long for buf is read to its end, reported, and given as an empty line.
bool nextUciLine(char* buf);
// True when a search has left a line for the loop.
bool uciLineLeft();

// A time target or budget that stands for no limit: never reached, and safe to add to.
inline constexpr uint64_t UCI_NO_LIMIT = uint64_t(1) << 62;

// What the search on a "go" is waiting for; the input read during the search changes it.
struct UciSearchState {
    bool infinite;      // "go infinite": the answer waits for "stop"
    bool ponderPending; // "go ponder" without its "ponderhit" yet: the answer waits too
    bool waiting;       // the deepening is over; lines are read until the answer may go
    bool stopped;       // "stop", or a command that ends the search and waits for the loop
    bool quit;          // "quit" or the end of input: the program ends without an answer
};
extern UciSearchState uciSearch;

// The search's input handler: reads one line and handles it; the new stopSearch value.
int readDuringUciSearch();
