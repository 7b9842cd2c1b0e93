#pragma once
// PGN games with scored move comments ({+0.35/12 0.21s}, {-M5/20 0.10s}, as match tools
// write them) turned into training records.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "datagen/record.h"

struct ConvertStats {
    uint64_t games = 0;      // games met in the input
    uint64_t converted = 0;  // games that gave records
    uint64_t damaged = 0;    // games with a fault, kept up to it
    uint64_t unfinished = 0; // no result (*), skipped
    uint64_t variants = 0;   // other variants than standard chess, skipped
    uint64_t records = 0;
};

// Reads PGN from in (name for the messages) and appends a record per scored move to out:
// the position before the move, the comment's score (the mover's, centipawns; a mate as
// the search's own mate score), the result of the Result tag (or the game's end marker
// without one). A game starts from its FEN tag when it has one. A fault (an illegal or
// unreadable move, an unreadable score comment, a game cut off without its end) is named
// on stderr with the game's number and line; the game's records up to it are kept and the
// rest of it is skipped. False when out cannot be written.
bool convertPgn(std::FILE* in, const char* name, std::FILE* out, ConvertStats& stats);

// The mover's score of a move comment in centipawns, mates as the search's mate scores.
// 1 when the comment holds a score, 0 when it is another comment (book, a remark),
// -1 when it starts like a score but cannot be read.
int commentScore(const char* comment, int& score);

// The command "convert IN OUT": returns the exit status (0, 1 for a file that cannot be
// read or written, 2 for bad arguments).
int runConvert(int argc, char** argv);
