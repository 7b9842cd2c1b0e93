#pragma once
// The command interpreter.

// What a command line asks of its caller. CMD_ANSWERED, CMD_MOVE_NOW and CMD_DONE are handled
// by the search or need nothing more; the negative codes are game changes that the main loop
// makes.
enum CommandCode {
    CMD_ANSWERED = 2, // a "ping" during a search, answered with no line behind it: the search goes on
    CMD_MOVE_NOW = 1,
    CMD_DONE = 0,
    CMD_NOT_COMMAND = -1,
    CMD_QUIT = -2,
    CMD_NEW = -3,
    CMD_REMOVE = -4,
    CMD_ANALYZE = -5,
    CMD_EXIT = -6,
    CMD_FORCE = -7,
    CMD_UNDO = -8,
    CMD_DEFER = -9,         // the search stops without a move; the main loop handles the line
    CMD_DEFER_SETTING = -10, // a setting: the engine's own search finishes first, then it applies
};

// The first line of the answer to "protover"; the settings and "feature done=1" follow it.
extern const char FEATURE_LINE[];

// Interprets one line (a writable 256-byte buffer with its line end); outsideSearch is 1 from
// the main loop, 0 during a search.
CommandCode handleCommand(char* line, int outsideSearch);

// With OwnBook off the book is left for the rest of the game: call it when the book has
// been read and after the option changes.
void applyOwnBook();
// Sets up a FEN position for a command; prints "tellusererror Illegal position" when refused.
bool setupFromCommand(const char* fen);
