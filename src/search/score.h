#pragma once
// Score conventions shared by the search, the quiescence search and the root driver.
// Scores are centipawns from the side to move's point of view; a draw scores 0 and a side
// mated at search ply p scores p - MATE, so a shorter mate is always the better score.

inline constexpr int MATE = 16384;

// A score at or beyond MATE - MATE_PLY_RANGE (either sign) is a mate found in the search;
// no line is that long, so no ordinary score reaches the band.
inline constexpr int MATE_PLY_RANGE = 499;
inline constexpr int MATE_SHOWN_BOUND = MATE - MATE_PLY_RANGE;
// Bounds below MATE_GATE are mate bounds: no pruning is based on them.
inline constexpr int MATE_GATE = -(MATE - MATE_PLY_RANGE - 2);

// Thinking lines show a mate in n moves as MATE_SHOWN_BASE + n, being mated as -(that).
inline constexpr int MATE_SHOWN_BASE = 100000;

// A tablebase win at search ply p scores TB_WIN_SCORE - p: above every evaluation of
// material, below every mate score; a loss the mirror. Scores from TB_WIN_BOUND up are
// tablebase wins.
inline constexpr int TB_WIN_SCORE = 15000;
inline constexpr int TB_WIN_BOUND = TB_WIN_SCORE - 200;
