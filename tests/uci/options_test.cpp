// "setoption": the settings each option changes, and the values it refuses or clamps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/book.h"
#include "position/init.h"
#include "search/threads.h"
#include "search/tt.h"
#include "support/scratch_dir.h"
#include "game/options.h"
#include "uci/options.h"

TEST(UciOptions, HashSizesArePowersOfTwoWithinTheRange) {
    initEngineTables();
    struct Case { const char* args; int mb; };
    const Case cases[] = {
        {"name Hash value 16", 16},
        {"name Hash value 100", 64},  // the largest power of two that fits
        {"name hash value 0", 1},     // clamped, and names are compared without case
        {"name HASH value -7", 1},
        {"name Hash value x", 1},     // no number: unchanged
        {"name Hash", 1},
        {"name Hash value 128", 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        setOption(c.args);
        EXPECT_EQ(hashTableMb(), c.mb);
    }
    EXPECT_EQ(hashMask, (uint64_t(1) << 23) - 1); // the default table and its indexing
}

TEST(UciOptions, ClearHashEmptiesTheTable) {
    initEngineTables();
    hashTable[5].key = 42;
    markHashUsed();
    setOption("name Clear Hash");
    EXPECT_EQ(hashTable[5].key, 0u);
}

TEST(UciOptions, NumbersAndChecks) {
    initEngineTables();
    struct Case { const char* args; int threads, overhead; bool ownBook, ponder; };
    const EngineOptions start = engineOptions;
    const Case cases[] = {
        {"name Threads value 4", 4, 10, true, true},
        {"name Threads value 100000", MAX_SEARCH_THREADS, 10, true, true},
        {"name threads value 0", 1, 10, true, true},
        {"name Move Overhead value 250", 1, 250, true, true},
        {"name  move   overhead  value 99999", 1, 5000, true, true},
        {"name Move Overhead value -1", 1, 0, true, true},
        {"name OwnBook value false", 1, 0, false, true},
        {"name OwnBook value TRUE", 1, 0, true, true},
        {"name OwnBook value maybe", 1, 0, true, true},
        {"name Ponder value false", 1, 0, true, false},
        {"name Ponder value", 1, 0, true, false},
        {"name No Such Option value 3", 1, 0, true, false},
        {"Threads value 3", 1, 0, true, false}, // no "name": nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        setOption(c.args);
        EXPECT_EQ(searchThreads, c.threads);
        EXPECT_EQ(engineOptions.moveOverheadMs, c.overhead);
        EXPECT_EQ(engineOptions.ownBook, c.ownBook);
        EXPECT_EQ(engineOptions.ponder, c.ponder);
    }
    engineOptions = start;
}

TEST(UciOptions, BookFileTakesOnlyAPlainFile) {
    initEngineTables();
    ScratchDir dir;
    const std::string path = dir.path() + "/my book.pgn"; // blanks inside a value stay
    dir.write("my book.pgn", "[White \"Zandorth\"]\n[Result \"1-0\"]\n\n1. d4 d5 1-0\n");
    const std::string missing = dir.path() + "/missing.pgn";
    struct Case { std::string value; std::string file; int games; };
    const Case cases[] = {
        {path, path, 1},                // read at once: the book has its game
        {"/dev/zero", path, 1},         // a device: refused, the file and its book stay
        {dir.path(), path, 1},          // a folder too
        {missing, missing, 0},          // no such file: no book, as without the default file
        {"<empty>", "", 0},
        {path + "  ", path, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setOption(("name Book File value " + c.value).c_str());
        EXPECT_EQ(std::string(bookFile()), c.file);
        EXPECT_EQ(bookCount[WHITE], c.games);
    }
    setBookFile(DEFAULT_BOOK_FILE);
}
