// Telling the UCI commands apart.
#include <gtest/gtest.h>

#include <string>

#include "uci/input.h"
#include "uci/loop.h"

// The arguments begin right after the command word and keep the blank, so "go depth 3" gives "
// depth 3". A blank or unknown line must give an empty string.
TEST(UciInput, CommandWordsAndTheirArguments) {
    struct Case { const char* line; UciCommand command; const char* args; };
    const Case cases[] = {
        {"", UCI_BLANK, ""},
        {" \t ", UCI_BLANK, ""},
        {"isready", UCI_ISREADY, ""},
        {"go depth 3", UCI_GO, " depth 3"},
        {"  position startpos", UCI_POSITION, " startpos"},
        {"joho debug on", UCI_DEBUG, " on"},   // unknown words before a command are passed over
        {"gone", UCI_UNKNOWN, ""},             // whole words only
        {"Go", UCI_UNKNOWN, ""},               // and case counts
        {"xyzzy plugh", UCI_UNKNOWN, ""},
        {"ucinewgame", UCI_NEWGAME, ""},
        {"setoption name Hash value 1", UCI_SETOPTION, " name Hash value 1"},
        {"stop", UCI_STOP, ""},
        {"ponderhit", UCI_PONDERHIT, ""},
        {"quit now", UCI_QUIT, " now"},
        {"register later", UCI_REGISTER, " later"},
        {"uci", UCI_UCI, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Starting from null shows that findUciCommand sets args for blank and unknown lines too;
        // the ASSERT below stops the test before a std::string is built from a null pointer.
        const char* args = nullptr;
        EXPECT_EQ(findUciCommand(c.line, &args), c.command);
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(std::string(args), c.args);
    }
}

TEST(UciInput, OnlyAFirstLineUciChoosesTheProtocol) {
    struct Case { const char* line; bool uci; };
    // Blanks and a line end may surround the word, or be absent, but a second word as in "uci x"
    // or a longer word as in "ucinewgame" gives false.
    const Case cases[] = {{"uci\n", true}, {"  uci \r\n", true}, {"uci", true}, {"ucinewgame\n", false},
                          {"xboard\n", false}, {"uci x\n", false}, {"\n", false}, {"UCI\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(isUciCommand(c.line), c.uci);
    }
}
