// The opening book read from the working directory and played without searching.
#include <gtest/gtest.h>

#include <fstream>

#include "protocol/game_session.h"

namespace {

using namespace game_session;

void writeBook(const TempDir& dir) {
    std::ofstream book(dir.path() + "/zanbook.pgn");
    book << "[Event \"Casual\"]\n[White \"Zandorth 5.10.5\"]\n[Black \"Someone\"]\n[Result \"1-0\"]\n\n"
            "1. e4 e5 2. Nf3 Nc6 1-0\n\n";
}

// After a `go` that must search: the first line is a thinking line, then the move comes.
void expectSearchedMove(Session& s) {
    s.engine().send("go");
    std::string line;
    ASSERT_TRUE(s.engine().readLine(line, TIMEOUT_MS));
    EXPECT_EQ(line.rfind(" 1 ", 0), 0u) << line; // a thinking line: the engine searched
    EXPECT_TRUE(s.engine().readUntil("move ", TIMEOUT_MS, nullptr, true));
}

// After `new` the book answers the first `go` at once.
void expectBookMoveAfterNew(Session& s) {
    s.engine().send("new");
    s.engine().send("go");
    std::string line;
    ASSERT_TRUE(s.engine().readLine(line, TIMEOUT_MS));
    EXPECT_EQ(line, "move e2e4");
}

TEST(GameBook, PlaysTheStoredLineAndAnswersInIt) {
    TempDir dir;
    writeBook(dir);
    Session s(dir);
    ASSERT_TRUE(s.started());
    s.engine().send("new");
    s.engine().send("go");
    std::string line;
    ASSERT_TRUE(s.engine().readLine(line, TIMEOUT_MS));
    EXPECT_EQ(line, "move e2e4"); // no thinking lines: the book answers at once
    s.engine().send("e7e5");
    ASSERT_TRUE(s.engine().readLine(line, TIMEOUT_MS));
    EXPECT_EQ(line, "move g1f3");
    s.engine().send("force");
    EXPECT_EQ(s.exchange("b8c6"), Lines{});
}

TEST(GameBook, SetUpPositionsSwitchItOffUntilNew) {
    TempDir dir;
    writeBook(dir);
    Session s(dir);
    ASSERT_TRUE(s.started());
    s.engine().send("force");
    s.engine().send("sd 2");
    s.engine().send("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    expectSearchedMove(s);
    expectBookMoveAfterNew(s);
}

// Its lines are standard chess: a Chess960 game, even from the standard start, searches.
TEST(GameBook, Chess960GamesSearchUntilTheNextNew) {
    TempDir dir;
    writeBook(dir);
    Session s(dir);
    ASSERT_TRUE(s.started());
    s.engine().send("new");
    s.engine().send("variant fischerandom");
    s.engine().send("sd 2");
    expectSearchedMove(s);
    expectBookMoveAfterNew(s);
}

TEST(GameBook, TheDialogsOwnBookSwitchesItOffAndOnAgainFromTheNextGame) {
    TempDir dir;
    writeBook(dir);
    Session s(dir);
    ASSERT_TRUE(s.started());
    s.engine().send("sd 2");
    s.engine().send("option OwnBook=0");
    s.engine().send("new");
    s.engine().send("sd 2");
    expectSearchedMove(s);

    s.engine().send("option OwnBook=1");
    expectBookMoveAfterNew(s);
}

} // namespace
