// Whole-program sessions in force mode: moves played for both sides, result lines, illegal
// moves, and the commands that take moves back or start again.
#include <gtest/gtest.h>

#include "protocol/game_session.h"

namespace {

using namespace game_session;

const Lines START_PERFT = {"Depth: 1 Nodes: 20 ", "Depth: 2 Nodes: 400 "};
const Lines AFTER_E4_PERFT = {"Depth: 1 Nodes: 20 ", "Depth: 2 Nodes: 600 "};

struct EndCase {
    const char* what;
    const char* fen; // nullptr: the start position
    std::vector<std::string> moves;
    const char* result; // printed after the last move, and after no earlier one
};

TEST(GameSession, ResultLinesComeWithTheMoveThatEndsTheGame) {
    const EndCase cases[] = {
        {"fool's mate", nullptr, {"f2f3", "e7e5", "g2g4", "d8h4"}, "0-1 {Black mates}"},
        {"White mates in algebraic text", nullptr, {"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"}, "1-0 {White mates}"},
        {"repetition",
         nullptr,
         {"e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3"},
         "1/2-1/2 {Draw by Repetition}"},
        {"stalemate", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", {"c1c7"}, "1/2-1/2 {Stalemate}"},
        {"insufficient material", "4k3/8/8/3r4/8/2N5/8/4K3 w - - 0 1", {"Nxd5"}, "1/2-1/2 {Insufficient material}"},
        {"fifty moves", "k7/8/1K6/8/8/8/8/2Q5 w - - 99 80", {"c1c2"}, "1/2-1/2 {Draw by Fifty Move Rule}"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Session s(dir);
        ASSERT_TRUE(s.started());
        s.engine().send("force");
        if (c.fen) s.engine().send(std::string("setboard ") + c.fen);
        for (size_t i = 0; i < c.moves.size(); i++) {
            Lines out = s.exchange(c.moves[i]);
            if (i + 1 < c.moves.size())
                EXPECT_EQ(out, Lines{}) << "after " << c.moves[i];
            else
                EXPECT_EQ(out, Lines{c.result});
        }
        EXPECT_EQ(s.stderrNow(), "");
    }
}

TEST(GameSession, IllegalMovesGoToStandardErrorAndChangeNothing) {
    TempDir dir;
    Session s(dir);
    ASSERT_TRUE(s.started());
    s.engine().send("force");
    EXPECT_EQ(s.exchange("e2e5"), Lines{});
    EXPECT_EQ(s.stderrText(20), "Illegal move: e2e5\n\n");
    EXPECT_EQ(s.exchange("O-O"), Lines{});
    EXPECT_EQ(s.stderrText(38), "Illegal move: e2e5\n\nIllegal move: Kg1\n");
    EXPECT_EQ(s.exchange("hello"), (Lines{"UNKNOWN COMMAND: hello", ""}));
    EXPECT_EQ(s.perft(), START_PERFT);
    EXPECT_EQ(s.stderrNow(), "Illegal move: e2e5\n\nIllegal move: Kg1\n");
}

TEST(GameSession, UndoRemoveAndNewRestorePositions) {
    TempDir dir;
    Session s(dir);
    ASSERT_TRUE(s.started());
    s.engine().send("force");
    EXPECT_EQ(s.exchange("undo"), Lines{}); // nothing to take back
    EXPECT_EQ(s.perft(), START_PERFT);

    s.exchange("e2e4");
    EXPECT_EQ(s.perft(), AFTER_E4_PERFT);
    s.exchange("e7e5");
    s.exchange("undo");
    EXPECT_EQ(s.perft(), AFTER_E4_PERFT);
    s.exchange("e7e5");
    s.exchange("remove");
    EXPECT_EQ(s.perft(), START_PERFT);
    s.exchange("remove"); // one ply left to take back: only that one
    EXPECT_EQ(s.perft(), START_PERFT);

    s.exchange("d2d4");
    s.exchange("remove");
    EXPECT_EQ(s.perft(), START_PERFT);
    // The side to move came back with the position: a White move is legal again.
    EXPECT_EQ(s.exchange("e2e4"), Lines{});
    EXPECT_EQ(s.perft(), AFTER_E4_PERFT);

    s.exchange("e7e5");
    s.exchange("g1f3");
    s.exchange("new");
    s.exchange("force");
    EXPECT_EQ(s.perft(), START_PERFT);

    // Taking back never goes below a set-up position.
    s.exchange("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 30");
    EXPECT_EQ(s.perft(), (Lines{"Depth: 1 Nodes: 6 ", "Depth: 2 Nodes: 30 "}));
    s.exchange("e2e4");
    s.exchange("remove");
    s.exchange("remove");
    EXPECT_EQ(s.perft(), (Lines{"Depth: 1 Nodes: 6 ", "Depth: 2 Nodes: 30 "}));
    EXPECT_EQ(s.stderrNow(), "");
}

} // namespace
