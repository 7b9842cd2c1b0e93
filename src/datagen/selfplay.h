#pragma once
// One self-play game of the engine with itself, recorded position by position.
#include <cstdint>

#include "datagen/openings.h"
#include "datagen/record.h"

// Adjudication, on the scores of the searches taken from one side's view.
inline constexpr int WIN_SCORE = 2500;      // a win once a side's score has stayed at or beyond
inline constexpr int WIN_PLIES = 4;         // this for so many plies in a row
inline constexpr int DRAW_SCORE = 10;       // a draw once |score| has stayed within this
inline constexpr int DRAW_PLIES = 12;       // for so many plies in a row
inline constexpr int DRAW_FROM_PLY = 80;    // counted from this game ply on
inline constexpr int MAX_GAME_PLIES = 500;  // a draw when the game gets this long
inline constexpr int MAX_GAME_RECORDS = MAX_GAME_PLIES;

struct SelfPlaySettings {
    uint64_t softNodes = 5000;  // a search's budget, which its iterations aim at (predict)
    uint64_t hardNodes = 40000; // no iteration goes on past these
};

// Plays a game from an opening drawn with seed (book empty: from the start position) and
// writes a record of every position searched, result filled in, into records (room for
// MAX_GAME_RECORDS). Clears the table first. Returns the number of records, -1 when no
// opening could be found. The game's table is the global one, so one game at a time.
int playSelfPlayGame(uint64_t seed, const OpeningBook& book, const SelfPlaySettings& settings,
                     TrainingRecord* records);
