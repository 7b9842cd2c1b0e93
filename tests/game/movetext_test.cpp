/*
 * Checks the conversion between moves and text in both directions. parseMove is given coordinate
 * or algebraic text and is judged by the coordinate form of its result, or by the whole packed
 * move; formatMove, printMove and printPvLine are compared with expected strings. A result of 0
 * means the text reads as a move but none fits, and -1 that it is no move text. The printing tests
 * go through captured stdout and use the global pv row, ponderMove and pondering, which are put
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/game.h"
#include "game/game_support.h"
#include "game/settings.h"
#include "search/search.h"

namespace {

const char* const AFTER_E4_D5 = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2";
// Both knights reach d2, and they differ in file and in rank, so either hint is enough to tell
// them apart.
const char* const TWO_KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
const char* const PAWN_ON_E7 = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
const char* const CASTLES = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const KING_ON_F1 = "4k3/8/8/8/8/8/8/5K2 w - - 0 1";

struct ParseCase {
    const char* fen; // nullptr: the start position
    // Passed to parseMove on its own and not taken from the position: several Black cases use a
    // position with White to move.
    int side;
    const char* text;
    // Compared through moveText, which turns results of 0 or less into their number.
    const char* result; // coordinate text, or "0" (no fitting move) or "-1" (no move text)
};

// "e2e5" names two real squares but no legal move, hence 0, while "e9" names no square, hence -1.
// A pawn reaching the last rank without a promotion letter becomes a queen, so "e8" gives e7e8q.
const ParseCase PARSE_CASES[] = {
    {nullptr, WHITE, "e2e4", "e2e4"},
    {nullptr, WHITE, "e4", "e2e4"},
    {nullptr, WHITE, "Pe4", "e2e4"},
    {nullptr, WHITE, "e2e4\n", "e2e4"},
    {nullptr, WHITE, "e2e5", "0"},
    {nullptr, WHITE, "e9", "-1"},
    {nullptr, WHITE, "e2e9", "-1"},
    {nullptr, WHITE, "Nf3", "g1f3"},
    {nullptr, WHITE, "Nf3\n", "g1f3"},
    {nullptr, WHITE, "Ng1f3", "g1f3"},
    {nullptr, WHITE, "N1f3", "g1f3"},
    {nullptr, WHITE, "nf3", "-1"},
    {nullptr, WHITE, "Xf3", "-1"},
    {nullptr, WHITE, "1-0", "-1"},
    {nullptr, WHITE, "Nf3+", "g1f3"},
    {nullptr, WHITE, "Nf3!", "g1f3"},
    {nullptr, WHITE, "Nf3\xb1", "g1f3"}, // a high byte ends algebraic text like a sign
    {nullptr, WHITE, "Nf3?", "-1"},
    {nullptr, WHITE, "", "-1"},
    {nullptr, BLACK, "Nf6", "g8f6"},
    {nullptr, BLACK, "e5", "e7e5"},
    {AFTER_E4_D5, WHITE, "exd5", "e4d5"},
    {AFTER_E4_D5, WHITE, "ed5", "e4d5"},
    {AFTER_E4_D5, WHITE, "e4d5", "e4d5"},
    {AFTER_E4_D5, WHITE, "e4xd5", "-1"}, // no x after a whole origin square
    {AFTER_E4_D5, WHITE, "xd5", "e4d5"},
    {AFTER_E4_D5, WHITE, "fxd5", "0"},
    {TWO_KNIGHTS, WHITE, "Nbd2", "b1d2"},
    {TWO_KNIGHTS, WHITE, "N1d2", "b1d2"},
    {TWO_KNIGHTS, WHITE, "Nfd2", "f3d2"},
    {TWO_KNIGHTS, WHITE, "N3d2", "f3d2"},
    {TWO_KNIGHTS, WHITE, "Nd2", "b1d2"}, // first in generation order
    {TWO_KNIGHTS, WHITE, "Ncd2", "0"},
    {PAWN_ON_E7, WHITE, "e7e8q", "e7e8q"},
    {PAWN_ON_E7, WHITE, "e7e8Q", "e7e8q"},
    {PAWN_ON_E7, WHITE, "e8=Q", "e7e8q"},
    {PAWN_ON_E7, WHITE, "e8=q", "e7e8q"},
    {PAWN_ON_E7, WHITE, "e8", "e7e8q"},
    {PAWN_ON_E7, WHITE, "e7e8n", "e7e8n"},
    {PAWN_ON_E7, WHITE, "e8=N", "e7e8n"},
    {PAWN_ON_E7, WHITE, "e8=R+", "e7e8r"},
    {PAWN_ON_E7, WHITE, "e7e8=n", "e7e8q"}, // "=" is no promotion letter
    {PAWN_ON_E7, WHITE, "e8=K", "0"},
    {CASTLES, WHITE, "O-O", "e1g1"},
    {CASTLES, WHITE, "O-O-O", "e1c1"},
    {CASTLES, BLACK, "O-O", "e8g8"},
    {CASTLES, BLACK, "O-O-O\n", "e8c8"},
    {KING_ON_F1, WHITE, "O-O", "f1g1"}, // read as a king move to g1
    {CASTLES, WHITE, "0-0", "e1g1"},    // zeros for the letters
    {CASTLES, WHITE, "0-0-0", "e1c1"},
    {CASTLES, BLACK, "0-0+\n", "e8g8"},
    {nullptr, WHITE, "0-0", "0"},       // castling text, but no castling here
    {nullptr, WHITE, "O-O", "0"},
};

TEST(MoveText, ParsesEveryFormAgainstTheLegalMoves) {
    for (const ParseCase& c : PARSE_CASES) {
        setPosition(c.fen);
        // parseMove may write to its text, as castling shows, so it gets a copy and not the string
        // literal.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.text);
        EXPECT_EQ(moveText(parseMove(game, buf, c.side, 0)), c.result)
            << "text " << c.text << " side " << c.side << " in " << (c.fen ? c.fen : "start");
    }
}

TEST(MoveText, FilledFieldsOfAParsedCapture) {
    setPosition(AFTER_E4_D5);
    char buf[] = "exd5";
    // Squares count from a1 = 0 along the ranks: e4 is 3 * 8 + 4 = 28 and d5 is 4 * 8 + 3 = 35.
    // The 0 stands for no promotion and the last PAWN for the captured piece.
    EXPECT_EQ(parseMove(game, buf, WHITE, 0), packMove(28, 35, WHITE, PAWN, 0, PAWN));
}

// Castling text is replaced by the matching king move, with the rank taken from the side, and
// whatever followed it is dropped. This happens even when no such move is legal, so a caller
// cannot expect its buffer back unchanged.
TEST(MoveText, CastlingRewritesTheBuffer) {
    struct Case {
        int side;
        const char* text;
        const char* after;
    } cases[] = {
        {WHITE, "O-O\n", "Kg1"},
        {WHITE, "O-O-O\n", "Kc1"},
        {BLACK, "O-O", "Kg8"},
        {BLACK, "O-O-O+", "Kc8"},
        {WHITE, "0-0-0\n", "Kc1"},
    };
    // One set-up serves all cases, because parsing plays no move.
    setPosition();
    for (const Case& c : cases) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s", c.text);
        EXPECT_EQ(parseMove(game, buf, c.side, 0), 0) << c.text; // not legal in the start position
        EXPECT_STREQ(buf, c.after) << c.text;
    }
}

TEST(MoveText, ExpectedMoveIsComparedWithoutGeneration) {
    // Black to move on the board: the text is still compared with a White move.
    setPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    const Move e2e4 = packMove(12, 28, WHITE, PAWN);
    struct Case {
        const char* text;
        // A readable text for another move gives 0, as does "e4=Q", whose promotion the expected
        // move lacks; "hello" gives -1, just as without an expected move.
        int result;
    } cases[] = {{"e2e4\n", e2e4}, {"e4", e2e4}, {"Pe4", e2e4}, {"e2e3", 0}, {"Ne4", 0}, {"e4=Q", 0}, {"hello", -1}};
    for (const Case& c : cases) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s", c.text);
        EXPECT_EQ(parseMove(game, buf, WHITE, e2e4), c.result) << c.text;
    }
}

// Takes a plain function pointer, so only lambdas without captures can be passed; what they print
// has to be static or global.
std::string captured(void (*print)()) {
    testing::internal::CaptureStdout();
    print();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(MoveText, PrintsCoordinateForm) {
    struct Case {
        Move m;
        const char* text;
    } cases[] = {
        {packMove(6, 21, WHITE, KNIGHT), "g1f3"},
        {packMove(48, 56, WHITE, PAWN, ROOK), "a7a8r"},
        {packMove(11, 2, BLACK, PAWN, KNIGHT, BISHOP), "d2c1n"},
        {packMove(60, 58, BLACK, KING), "e8c8"},
    };
    for (const Case& c : cases) {
        char buf[8];
        // The returned length leaves out the closing zero: 4, or 5 with a promotion letter.
        EXPECT_EQ(formatMove(c.m, buf), int(std::strlen(c.text)));
        EXPECT_STREQ(buf, c.text);
        // Static, so that the lambda can use it without capturing it.
        static Move current;
        current = c.m;
        EXPECT_EQ(captured([] { printMove(current); }), c.text);
    }
}

TEST(MoveText, PvLineWithAndWithoutThePonderMove) {
    Move saved[MAX_PLY];
    std::memcpy(saved, mainThread.pv[0], sizeof saved);
    mainThread.pv[0][0] = packMove(12, 28, WHITE, PAWN);
    mainThread.pv[0][1] = packMove(52, 36, BLACK, PAWN);
    // A zero entry ends the line, so the move placed after it must not be printed.
    mainThread.pv[0][2] = 0;
    mainThread.pv[0][3] = packMove(6, 21, WHITE, KNIGHT); // past the end of the line
    ponderMove = packMove(62, 45, BLACK, KNIGHT);

    pondering = 1;
    EXPECT_EQ(captured([] { printPvLine(mainThread.pv[0]); }), "(g8f6) e2e4 e7e5 ");
    pondering = 0;
    // ponderMove is still set, so it is the flag alone that decides whether the bracketed move
    // comes first.
    EXPECT_EQ(captured([] { printPvLine(mainThread.pv[0]); }), "e2e4 e7e5 ");

    // A full row has no end entry.
    for (int i = 0; i < MAX_PLY; i++) mainThread.pv[0][i] = packMove(6, 21, WHITE, KNIGHT);
    // Printing has to stop after MAX_PLY entries by itself, as no zero is there to end the line.
    std::string full;
    for (int i = 0; i < MAX_PLY; i++) full += "g1f3 ";
    EXPECT_EQ(captured([] { printPvLine(mainThread.pv[0]); }), full);

    ponderMove = 0;
    std::memcpy(mainThread.pv[0], saved, sizeof saved);
}

} // namespace
