// Effects of single command lines on the front-end settings, with the code each returns.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "game/game.h"
#include "cecp/commands.h"
#include "eval/eval.h"
#include "game/settings.h"
#include "position/board.h"
#include "position/init.h"
#include "search/search.h"

namespace {

// The baseline for the tests below. Several values are chosen so that a change shows: "old" is a
// base time that no command here sends, and maxDepth and timeLeft differ from the numbers the
// cases set.
void resetSettings() {
    engineSide = 1;
    timeLeft = 30000;
    maxDepth = 64;
    ponderOn = analyzing = noPost = kibitzOn = 0;
    pondering = 0;
    moveTime = levelMoves = levelIncrement = randomLevel = nodeRate = 0;
    std::strcpy(levelBase, "old");
    game.sideToMove = WHITE;
    // High enough for a lowered budget to show. The expected budgets are nine times the clock:
    // 1000 gives 9000 and the untouched 30000 gives 270000, while 99999999 would give more than
    // 1000000 and so leaves the budget as it is.
    timeBudget = 1000000;
}

// Gives handleCommand a writable, zero-filled buffer. At most 254 characters are copied, so a
// terminator follows even a longer text. Pass 0 for outsideSearch to act as if the line arrived
// while a search runs.
int run(const std::string& text, int outsideSearch = 1) {
    char line[256] = {};
    std::strncpy(line, text.c_str(), 254);
    return handleCommand(line, outsideSearch);
}

// The settings held by value, so that one comparison also catches a change that a command should
// not have made. A setting missing from this struct goes unnoticed; game.sideToMove, for one, is
// reset but not compared.
struct Snapshot {
    int engineSide, timeLeft, maxDepth, ponderOn, analyzing, pondering, noPost, kibitzOn;
    int moveTime, levelMoves, levelIncrement, randomLevel, nodeRate;
    std::array<char, 16> levelBase;
    uint64_t timeBudget;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
    // The initialisers go by position and must keep the order of the members. The empty braces
    // zero levelBase, which the loop then fills.
    Snapshot s{engineSide, timeLeft, maxDepth, ponderOn, analyzing, pondering, noPost, kibitzOn,
               moveTime, levelMoves, levelIncrement, randomLevel, nodeRate, {}, timeBudget};
    // Stops at the terminator, because bytes of an older, longer text may remain behind it: "5"
    // copied over "old" leaves the "d" in place, and that must not make two equal bases differ.
    for (size_t i = 0; i < sizeof levelBase && levelBase[i]; ++i) s.levelBase[i] = levelBase[i];
    return s;
}

// Builds the same zero-padded form as snapshot(), so that the arrays compare equal byte for byte.
// At most 15 characters go in, which keeps the last element as the terminator.
void setBase(Snapshot& s, const char* text) {
    s.levelBase.fill(0);
    for (size_t i = 0; i < 15 && text[i]; ++i) s.levelBase[i] = text[i];
}

// GoogleTest prints both snapshots with this when they differ. It has to stay in the namespace of
// Snapshot to be found. levelBase is written as a C string and relies on its terminator.
std::ostream& operator<<(std::ostream& o, const Snapshot& s) {
    return o << "side " << s.engineSide << " time " << s.timeLeft << " depth " << s.maxDepth << " ponder "
             << s.ponderOn << " analyzing " << s.analyzing << " pondering " << s.pondering << " nopost " << s.noPost
             << " kibitz " << s.kibitzOn << " st " << s.moveTime << " level " << s.levelMoves << " '" << s.levelBase.data()
             << "' " << s.levelIncrement << " random " << s.randomLevel << " nps " << s.nodeRate << " budget " << s.timeBudget;
}

// One command line with what it should return and change. As expect is a plain function pointer,
// its lambdas cannot capture anything.
struct Case {
    const char* line;
    int outsideSearch;
    int code;
    void (*expect)(Snapshot&);  // the changes from the reset settings
};

// Each row names only the differences from the baseline, so an empty lambda asserts that the
// command left every compared setting alone.
TEST(Commands, EffectsAndCodes) {
    // Times are given in seconds and kept in milliseconds: "st 0.5" becomes 500 and an increment
    // of 0.1 becomes 100. A depth too large for an int ends at 2147483647. "level" keeps what it
    // read before a bad field: "level 1 2 x" sets the moves and the base, "level x 1 2" nothing.
    const Case cases[] = {
        {"sd 8\n", 1, CMD_DONE, [](Snapshot& s) { s.maxDepth = 8; }},
        {"sd\n", 1, CMD_DONE, [](Snapshot&) {}},
        {"sd x\n", 1, CMD_DONE, [](Snapshot&) {}},
        {"sd 99999999999999999999\n", 1, CMD_DONE, [](Snapshot& s) { s.maxDepth = 2147483647; }},
        {"time 1000\n", 1, CMD_DONE, [](Snapshot& s) { s.timeLeft = 1000; s.timeBudget = 9000; }},
        // No number: the old clock still lowers the running search's limit.
        {"time\n", 1, CMD_DONE, [](Snapshot& s) { s.timeBudget = 270000; }},
        {"time 99999999\n", 1, CMD_DONE, [](Snapshot& s) { s.timeLeft = 99999999; }},
        {"otim 5\n", 1, CMD_DONE, [](Snapshot&) {}},
        {"st 5\n", 1, CMD_DONE, [](Snapshot& s) { s.moveTime = 5000; }},
        {"st 0.5\n", 1, CMD_DONE, [](Snapshot& s) { s.moveTime = 500; }},
        {"stop\n", 1, CMD_DONE, [](Snapshot&) {}},
        {"level 40 5 0\n", 1, CMD_DONE, [](Snapshot& s) { s.levelMoves = 40; setBase(s, "5"); }},
        {"level 0 2:30 12\n", 1, CMD_DONE, [](Snapshot& s) { setBase(s, "2:30"); s.levelIncrement = 12000; }},
        {"level 0 0:10 0.1\n", 1, CMD_DONE, [](Snapshot& s) { setBase(s, "0:10"); s.levelIncrement = 100; }},
        // Four letters name the command; the numbers are read from the seventh character on.
        {"leve 3 1 2\n", 1, CMD_DONE, [](Snapshot& s) { s.levelMoves = 1; setBase(s, "2"); }},
        {"level 7 123456789012345678901234 3\n", 1, CMD_DONE,
         [](Snapshot& s) { s.levelMoves = 7; setBase(s, "123456789012345"); s.levelIncrement = 3000; }},
        {"level 5\n", 1, CMD_DONE, [](Snapshot& s) { s.levelMoves = 5; }},
        {"level x 1 2\n", 1, CMD_DONE, [](Snapshot&) {}},
        {"level 1 2 x\n", 1, CMD_DONE, [](Snapshot& s) { s.levelMoves = 1; setBase(s, "2"); }},
        // Odd values read as the nearest sound ones: no increment, the whole game.
        {"level 0 0:10 -5\n", 1, CMD_DONE, [](Snapshot& s) { setBase(s, "0:10"); }},
        {"level -40 5 2\n", 1, CMD_DONE, [](Snapshot& s) { setBase(s, "5"); s.levelIncrement = 2000; }},
        {"hard\n", 1, CMD_DONE, [](Snapshot& s) { s.ponderOn = 1; }},
        {"nps 1000\n", 1, CMD_DONE, [](Snapshot& s) { s.nodeRate = 1000; }},
        {"nps -5\n", 1, CMD_DONE, [](Snapshot&) {}}, // 0 or less: the wall clock
        {"nps\n", 1, CMD_DONE, [](Snapshot&) {}},
        {"nopost\n", 1, CMD_DONE, [](Snapshot& s) { s.noPost = 1; }},
        {"random\n", 1, CMD_DONE, [](Snapshot& s) { s.randomLevel = 1; }},
        {"rating 2100 2000\n", 1, CMD_DONE, [](Snapshot& s) { s.kibitzOn = 1; }},
        {"name someone\n", 1, CMD_DONE, [](Snapshot& s) { s.kibitzOn = 1; }},
        {"go\n", 1, CMD_DONE, [](Snapshot& s) { s.engineSide = WHITE; }},
        {"?\n", 1, CMD_MOVE_NOW, [](Snapshot&) {}},
        {"result 1/2-1/2 {agreed}\n", 1, CMD_EXIT, [](Snapshot&) {}},
        {"newgame\n", 1, CMD_NEW, [](Snapshot&) {}},
        {"undox\n", 1, CMD_UNDO, [](Snapshot&) {}},
        {"quit\n", 0, CMD_QUIT, [](Snapshot&) {}},
        {"remove\n", 1, CMD_REMOVE, [](Snapshot&) {}},
        {"analyze\n", 1, CMD_ANALYZE, [](Snapshot&) {}},
        {"exit\n", 1, CMD_EXIT, [](Snapshot&) {}},
        {"force\n", 1, CMD_FORCE, [](Snapshot&) {}},
        {"computer\n", 1, CMD_DONE, [](Snapshot&) {}},
        {".\n", 1, CMD_DONE, [](Snapshot&) {}},
        {"\n", 1, CMD_DONE, [](Snapshot&) {}},
        {"", 1, CMD_DONE, [](Snapshot&) {}},
        {"white\n", 1, CMD_NOT_COMMAND, [](Snapshot&) {}},
        {"e2e4\n", 1, CMD_NOT_COMMAND, [](Snapshot&) {}},
        {"Sd 8\n", 1, CMD_NOT_COMMAND, [](Snapshot&) {}},
        // Sixteen characters with a "/" are no position; seventeen are, deferred during a search,
        // where nothing changes until the main loop has set the position up.
        {"8/8/8/8/8/8/8/8\n", 0, CMD_NOT_COMMAND, [](Snapshot&) {}},
        {"8/8/8/8/8/8/8/8 \n", 0, CMD_DEFER, [](Snapshot&) {}},
        {"setboard 8/8/8/8/8/8/8/K6k w - - 0 1\n", 0, CMD_DEFER, [](Snapshot&) {}},
        // From the main loop a bare FEN switches to analysis only when it is set up.
        {"8/8/8/8/8/8/8/K6k w - - 0 1\n", 1, CMD_DONE,
         [](Snapshot& s) { s.engineSide = -1; s.pondering = 1; s.analyzing = 1; }},
        {"8/8/8/8/8/8/8/8 w - - 0 1\n", 1, CMD_DONE, [](Snapshot&) {}},
        {"egtpath syzygy /data/tb\n", 1, CMD_DONE, [](Snapshot&) {}},
    };
    initEngineTables();
    for (const Case& c : cases) {
        // All rows share the same two checks, so the trace tells which command line failed.
        SCOPED_TRACE(c.line);
        // Resetting for each row keeps effects from leaking into the next, such as the analysis
        // mode that a bare FEN turns on. Only the side to move is reset in the game, not the
        // board.
        resetSettings();
        Snapshot expected = snapshot();
        c.expect(expected);
        // The command has to run before the second snapshot is taken. EXPECT rather than ASSERT
        // lets both checks and the remaining rows go on after a failure.
        EXPECT_EQ(run(c.line, c.outsideSearch), c.code);
        EXPECT_EQ(snapshot(), expected);
    }
}

TEST(Commands, GoWhilePonderingTakesTheSideToMoveInTheGame) {
    resetSettings();
    pondering = 1;  // the predicted Black reply is on the board: White to move there
    game.sideToMove = WHITE;
    EXPECT_EQ(run("go\n"), CMD_DONE);
    // The same board outside pondering gives WHITE in the table above. Here the reply is only
    // predicted, so in the real game Black is still to move, and that is the side the engine
    // takes.
    EXPECT_EQ(engineSide, BLACK);
}

// There is one reset at the start and none in between, so the order of the commands matters: each
// works on what the earlier ones left.
TEST(Commands, SettingsCarryAcrossOtherCommands) {
    resetSettings();
    run("easy\n");
    run("hard\n");
    run("post\n");
    run("st 3\n");
    run("level 40 5 1\n");  // a clock control replaces the time per move
    // Checked at once, because the next "st" sets the value again; before "level" it was 3000.
    EXPECT_EQ(moveTime, 0);
    run("st 2\n");          // and "st" overrides the clock again
    run("st\n");            // no number: unchanged
    EXPECT_EQ(ponderOn, 1);
    EXPECT_EQ(noPost, 0);
    EXPECT_EQ(moveTime, 2000);
    // The increment of one second from "level" is still there after "st 2": the time per move is
    // set beside the clock settings and does not erase them.
    EXPECT_EQ(levelIncrement, 1000);
    // This time "easy" has something to turn off, as "hard" has set ponderOn since the first one.
    run("easy\n");
    EXPECT_EQ(ponderOn, 0);
}

}  // namespace
