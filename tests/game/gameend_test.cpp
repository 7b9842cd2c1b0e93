/*
 * Checks what playMove returns, prints and records when a move ends the game or lets it go on.
 * Most of the work is in a table of positions and move texts: playAll looks each text up among the
 * legal moves, plays it and captures its output, and the result of the last move is compared with
 * the table. The other tests cover the pondering flag and the changes to the key history and the
 * main thread's pv row. These are globals, so the tests put the flag and the row back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "game/game.h"
#include "game/game_support.h"
#include "game/settings.h"
#include "search/search.h"

namespace {

// Plays the moves of a text one by one; returns the result and the output of the last one
// and fails when an earlier move already ended the game or printed anything.
struct Played {
    // Stays -1 if no move was played, because the text was empty or its first move was not legal.
    int result = -1;
    std::string output;
};

Played playAll(const char* moves) {
    Played last;
    std::istringstream in(moves);
    std::string text;
    bool first = true;
    while (in >> text) {
        // The previous move is checked only once another one follows, so the last result is left
        // for the caller to judge.
        if (!first) {
            EXPECT_EQ(last.result, GAME_ON) << "before " << text;
            EXPECT_EQ(last.output, "") << "before " << text;
        }
        first = false;
        Move m = legalMove(text.c_str());
        EXPECT_NE(m, 0) << text << " is not legal here";
        // Without this stop the 0 would be played as a null move and the rest of the text would
        // run in a wrong position.
        if (!m) break;
        testing::internal::CaptureStdout();
        last.result = playMove(m);
        // Pushes out what stdio still holds in its buffer before the captured text is read.
        std::fflush(stdout);
        last.output = testing::internal::GetCapturedStdout();
    }
    return last;
}

struct EndCase {
    const char* what;
    const char* fen; // nullptr: the start position
    const char* moves;
    int result;
    const char* line;
};

// In the castling case the opening placement comes back after plies 4 and 8, but the rights it
// began with are gone, so the same position has occurred only twice. For the fifty-move rule a
// count of 99 becomes 100 and draws, while 98 becomes 99 and does not; mate and stalemate on that
// ply take precedence. The material draws come on a capture; bare kings making a quiet move play
// on.
const EndCase END_CASES[] = {
    {"fool's mate", nullptr, "f2f3 e7e5 g2g4 d8h4", GAME_WHITE_MATED, "0-1 {Black mates}\n"},
    {"White mates", nullptr, "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7", GAME_BLACK_MATED, "1-0 {White mates}\n"},
    // The position after e7e5 has its en-passant square in the key: the first repeated
    // position is the one after the first g1f3, seen the third time at the eleventh ply.
    {"repetition", nullptr, "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3", GAME_REPETITION,
     "1/2-1/2 {Draw by Repetition}\n"},
    {"repetition of the set-up position", nullptr, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", GAME_REPETITION,
     "1/2-1/2 {Draw by Repetition}\n"},
    {"repetition after a FEN set-up", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 30", "e1d1 e8d8 d1e1 d8e8 e1d1 e8d8 d1e1 d8e8",
     GAME_REPETITION, "1/2-1/2 {Draw by Repetition}\n"},
    {"castling rights differ", "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1", "h1h2 a8a7 h2h1 a7a8 h1h2 a8a7 h2h1 a7a8",
     GAME_ON, ""},
    {"stalemate", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "c1c7", GAME_STALEMATE, "1/2-1/2 {Stalemate}\n"},
    {"stalemate on the hundredth ply", "k7/8/1K6/8/8/8/8/2Q5 w - - 99 80", "c1c7", GAME_STALEMATE,
     "1/2-1/2 {Stalemate}\n"},
    {"fifty moves", "k7/8/1K6/8/8/8/8/2Q5 w - - 99 80", "c1c2", GAME_FIFTY, "1/2-1/2 {Draw by Fifty Move Rule}\n"},
    {"ninety-nine plies", "k7/8/1K6/8/8/8/8/2Q5 w - - 98 80", "c1c2", GAME_ON, ""},
    {"mate on the hundredth ply", "k7/8/1K6/8/8/8/8/7R w - - 99 80", "h1h8", GAME_BLACK_MATED, "1-0 {White mates}\n"},
    {"king and knight", "4k3/8/8/3r4/8/2N5/8/4K3 w - - 0 1", "c3d5", GAME_MATERIAL, "1/2-1/2 {Insufficient material}\n"},
    {"king and bishop", "4k3/8/8/3r4/8/8/B7/4K3 w - - 0 1", "a2d5", GAME_MATERIAL, "1/2-1/2 {Insufficient material}\n"},
    {"bishop each", "4kb2/8/8/3r4/8/8/B7/4K3 w - - 0 1", "a2d5", GAME_ON, ""},
    {"two knights", "4k3/8/8/3r4/8/2N5/8/4KN2 w - - 0 1", "c3d5", GAME_ON, ""},
    {"bare kings with an old count", "4k3/8/8/8/8/8/8/4K3 w - - 10 1", "e1e2", GAME_ON, ""},
};

TEST(GameEnd, ResultLinesOnTheRightMove) {
    for (const EndCase& c : END_CASES) {
        SCOPED_TRACE(c.what);
        setPosition(c.fen);
        Played p = playAll(c.moves);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.output, c.line);
    }
}

TEST(GameEnd, PonderingReportsOnlyWhetherMovesAreLeft) {
    setPosition();
    pondering = 1;
    Played p = playAll("f2f3 e7e5 g2g4");
    EXPECT_EQ(p.result, GAME_ON);
    // Continues the same game, since playAll does not set up a position. The mate is expected as
    // its own result code and without a result line.
    p = playAll("d8h4");
    EXPECT_EQ(p.result, GAME_PONDER_ENDS);
    EXPECT_EQ(p.output, "");
    pondering = 0;
}

TEST(GameEnd, RecordsTheGameAndShiftsTheLine) {
    setPosition();
    Move saved[MAX_PLY];
    std::memcpy(saved, mainThread.pv[0], sizeof saved);
    // Entry i holds i + 1, so after a shift by one place it must read i + 2. The last entry has no
    // successor and keeps its 128.
    for (int i = 0; i < MAX_PLY; i++) mainThread.pv[0][i] = i + 1;

    Move m = legalMove("e2e4");
    EXPECT_EQ(playMove(m), GAME_ON);
    EXPECT_EQ(game.sideToMove, BLACK);
    EXPECT_EQ(gamePly(game), 1);
    EXPECT_EQ(game.keyHistory[1], fullKey(game, BLACK));
    EXPECT_EQ(mainThread.pv[0][0], 2);
    EXPECT_EQ(mainThread.pv[0][125], 127);
    EXPECT_EQ(mainThread.pv[0][126], 128);
    EXPECT_EQ(mainThread.pv[0][127], 128);

    // A null move: the side and the ply change, the board does not.
    uint64_t hash = game.hashKey;
    EXPECT_EQ(playMove(0), GAME_ON);
    EXPECT_EQ(game.sideToMove, WHITE);
    EXPECT_EQ(gamePly(game), 2);
    // The side to move is not part of hashKey, which is why fullKey takes it as an argument.
    EXPECT_EQ(game.hashKey, hash);
    EXPECT_EQ(epSquare(game), 0);

    std::memcpy(mainThread.pv[0], saved, sizeof saved);
}

} // namespace
