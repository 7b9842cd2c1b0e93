#pragma once
// The settings an interface shows in its engine dialog, one table for both protocols: UCI
// announces its rows with "option" lines and sets them with "setoption", CECP with
// "feature option=" and "option NAME=VALUE". A new setting is one row in ENGINE_OPTIONS.
#include <cstddef>

// The settings the table writes that have no home of their own.
struct EngineOptions {
    bool ownBook = true;          // plays from the book
    bool ponder = true;           // UCI: the interface may let the engine ponder; announced only
    int moveOverheadMs = 10;      // UCI: taken off the clock before the time is allocated
    int cecpMoveOverheadMs = 0;   // CECP's, 0 by default: its clock has always been used whole
    bool uciChess960 = false;     // UCI: positions are set up and castles written under Chess960 rules
};
extern EngineOptions engineOptions;

// The largest table the Hash option accepts, in MiB (the fuzz target lowers it).
extern int hashOptionMaxMb;

enum OptionType { OPTION_CHECK, OPTION_SPIN, OPTION_BUTTON, OPTION_FILE };
// Which protocols offer a row.
enum OptionScope { IN_UCI = 1, IN_CECP = 2, IN_BOTH = 3 };

// Where a row's messages go, without a line end: each protocol adds its own prefix. A
// problem is what the user must see (a refusal); a note tells what a change brought.
struct OptionSay {
    void (*problem)(const char* text);
    void (*note)(const char* text);
    void operator()(const char* text) const { problem(text); }
};

struct EngineOption {
    const char* name;  // as announced; looked up without regard to case
    OptionType type;
    int scope;         // OptionScope bits
    int min, max;      // a spin's range
    const char* unit;  // a spin's value as the refusal names it ("a number of ms")
    int (*value)();    // a check's (0 or 1) or a spin's current value
    const char* (*text)(); // a file's current value, "" for none
    // Takes a value: checks 0 or 1, spins within [min, max], files their text, buttons
    // nothing. Reports what it cannot do through say.
    bool (*set)(int number, const char* text, OptionSay say); // false: refused, unchanged
    bool newGame;      // takes effect with the next game: UCI starts one at once
    bool tablebases;   // offered only by a build with endgame tables
};

extern const EngineOption ENGINE_OPTIONS[];
extern const int ENGINE_OPTION_COUNT;

// The row offered in scope with this name (case ignored), nullptr when none.
const EngineOption* findOption(const char* name, int scope);
// Reads value for row o and sets it. A spin out of its range is clamped when clamp is true,
// otherwise refused, as are numbers that do not read and checks other than true, false, 1
// or 0. False, the setting unchanged, when refused; the reason goes to say.
bool setOptionValue(const EngineOption& o, const char* value, bool clamp, OptionSay say);
// Option names and values compare without regard to case.
bool sameText(const char* a, const char* b);
