#pragma once
// Openings for games and for outside match tools: a few random legal plies, from the start
// position or from a book line, kept only when a short search finds them balanced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/random.h"
#include "position/board.h"

inline constexpr int OPENING_MAX_SCORE = 1000;   // |score| beyond this rejects an opening
inline constexpr uint64_t OPENING_SOFT_NODES = 4000; // the verifying search
inline constexpr uint64_t OPENING_HARD_NODES = 8 * OPENING_SOFT_NODES;
inline constexpr int BOOK_EXTRA_PLIES = 2;       // random plies played after a book line
inline constexpr int GENFENS_HASH_MB = 16;       // the verifying search's table, fixed so that
                                                 // a seed gives the same openings everywhere
inline constexpr int OPENING_TRIES = 10000;      // attempts per opening before giving up
inline constexpr uint64_t GENFENS_MAX_COUNT = 100000000;

inline constexpr uint64_t BOOK_MAX_BYTES = uint64_t(64) << 20; // a book is read up to this
inline constexpr size_t BOOK_MAX_LINE = 255; // a longer line is no position

// Book lines (FEN or EPD, one a line) already read and set up; empty for openings from the
// start position.
struct OpeningBook {
    std::vector<std::string> fens;
    bool cut = false; // the file went on past BOOK_MAX_BYTES
};

// Reads a book file: the lines that hold a playable position (the first four fields are
// read; halfmove and fullmove counts when present), up to BOOK_MAX_BYTES. Only a regular
// file is read, so that a device or a named pipe cannot make it wait or read for ever.
// Returns 0, or the errno value that kept the file from being read (ENODEV: not a regular
// file); an empty book is the caller's concern.
int loadOpeningBook(const char* path, OpeningBook& book);

// One opening into p, drawn with rng: from the start position 8 or 9 random plies, from a
// book line BOOK_EXTRA_PLIES; retried while the side to move has no legal move, the game
// has ended or the verifying search (on a cleared table) scores it beyond
// OPENING_MAX_SCORE. p's history holds the plies, for the repetition test. False after
// OPENING_TRIES failures.
bool makeOpening(Random& rng, const OpeningBook& book, Position& p);

// The command "genfens N seed S book B" (args from "genfens" on, its words separated by
// blanks): prints N lines "info string genfens FEN" on standard output. Returns the exit
// status: 0, or 1 after a message for bad arguments or an unusable book.
int runGenfens(const char* args);
