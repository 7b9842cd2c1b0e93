#pragma once
// Endgame tables: the thin layer over the probing library. Built without the library, it
// finds no tables and every probe misses.
#include <atomic>
#include <cstdint>

#include "movegen/generate.h"

// Whether this program was built with the probing library.
extern const bool TABLEBASES_BUILT_IN;

// Set by the protocols between searches.
struct TablebaseSettings {
    int probeDepth = 1;   // the search probes at this depth and deeper
    bool rule50 = true;   // a win that the fifty-move rule would spoil counts as a draw
    int probeLimit = 7;   // the search probes positions of at most this many pieces
};
extern TablebaseSettings tablebaseSettings;

// Pieces of the largest table loaded; 0 with none (the search and the root then never probe).
extern int tablebasePieces;
// Successful probes since the search started, all threads.
extern std::atomic<uint64_t> tablebaseHits;

// The folder separator of a path list on this system.
extern const char TABLEBASE_PATH_SEPARATOR;
// Loads the tables in the folders of path (separated by TABLEBASE_PATH_SEPARATOR; empty or
// "<empty>" for none), replacing the ones loaded before. Every folder and file is checked
// first: a folder that is a file or holds no tables, an empty element and a table file that
// is left out (not a regular file, unreadable, or damaged: see table_file.h) are each
// reported with one line through say (the text without a line end), a missing folder through
// note (say when null). The library never sees a file that was left out. Returns the number
// of tables in use, one per win/draw/loss file. Never call it during a search.
int loadTablebases(const char* path, void (*say)(const char* text), void (*note)(const char* text) = nullptr);

// Outcome classes, from the side to move's point of view.
enum TablebaseResult { TB_RESULT_LOSS = 0, TB_RESULT_BLESSED_LOSS, TB_RESULT_DRAW, TB_RESULT_CURSED_WIN, TB_RESULT_WIN };

// The win/draw/loss value of pos for side, which must have a fifty-move count of 0 and no
// castling rights; -1 when the tables do not hold it. Thread-safe.
int probeWdl(const Position& pos, int side);

// The root: the legal moves of side that keep the best outcome the tables give, ranked
// best first (the distance-to-zeroing probe, or win/draw/loss alone when that table is
// missing). False, kept untouched, when the tables do not hold the position. result is
// the outcome class of the best moves, distance their distance to zeroing (0 when only
// win/draw/loss was known). Never while helpers search (the library's root probe is not
// thread-safe).
bool rankRootMoves(Position& pos, int side, const MoveList& legal, MoveList& kept, int& result, int& distance);
