#pragma once
// PGN games with scored move comments ({+0.35/12 0.21s}, {-M5/20 0.10s}, as match tools
// write them) turned into training records.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datagen/record.h"

// Every game read is counted in games and in exactly one of the five kinds after it.
struct ConvertStats {
    uint64_t games = 0;      // games read
    uint64_t converted = 0;  // read to their end, with records
    uint64_t unscored = 0;   // read to their end, no move with a score
    uint64_t damaged = 0;    // a move that does not read, or cut off; records up to the fault kept
    uint64_t unfinished = 0; // no result (*), skipped
    uint64_t variants = 0;   // other variants than standard chess, skipped
    uint64_t records = 0;    // records written
    uint64_t movesWithoutScore = 0; // moves of the written games that gave no record
};

// Reads PGN from in and appends a record per scored move to out: the position before the
// move, the comment's score (the mover's, centipawns; a mate as the search's own mate
// score), the result of the Result tag (or the game's end marker without one), the game's
// ply (saturated at the field's 65535). A game starts from its FEN tag when it has one. A
// move without a scoring comment gives no record. A fault (an illegal or unreadable move,
// a game, comment or variation cut off) is named on stderr with the game's number and
// line; the game's records up to it are kept and the rest of it is skipped.
// A game's records are written at once, so that with an unbuffered out a failed write
// leaves stats.records as the records of the whole games written before it. False on a
// read or write error, named on stderr with inName or outName; the run stops there.
bool convertPgn(std::FILE* in, const char* inName, std::FILE* out, const char* outName, ConvertStats& stats);

// The line that ends a run, without its line end.
std::string convertSummary(const char* inName, const ConvertStats& stats);

// The mover's score of a move comment that starts with one: a number or a mate ("M5"),
// then '/' and the depth. Centipawns, mates as the search's mate scores. False for any
// other comment (a time alone, book, a remark, an empty one).
bool commentScore(const char* comment, int& score);

// The command "convert IN OUT": returns the exit status (0, 1 for a file that cannot be
// read or written, 2 for bad arguments).
int runConvert(int argc, char** argv);
