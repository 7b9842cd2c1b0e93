// The layer over the probing library: loading with its checks, the root ranking, the probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "position/fen.h"
#include "position/init.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "support/scratch_dir.h"
#include "tablebase/table_file.h"
#include "tablebase/tablebase.h"

namespace {

// The string literal joins to a macro that the build must define as the source folder, so the
// tests read the sound tables in place and damage only copies.
const std::string TABLES = std::string(ZANDORTH_SOURCE_DIR) + "/tests/data/syzygy";

// Messages from every load pile up here in the order they were given. A test that compares them
// must clear the list before the load it looks at.
std::vector<std::string> said;
// Handed to loadTablebases as its message callback; push_back copies the text into a string, so
// the caller's buffer need not outlive the call.
void collect(const char* text) { said.push_back(text); }

class Tablebase : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown is still called.
        if (!TABLEBASES_BUILT_IN) GTEST_SKIP() << "built without Fathom: apt-get install libfathom-dev";
        initEngineTables();
        said.clear();
        // The settings are global and the fifty-move test ends with rule50 off, so each test
        // starts again from the defaults.
        tablebaseSettings = TablebaseSettings{};
    }
    // Any message this load gives goes to the shared list, which the next SetUp clears.
    void TearDown() override { loadTablebases("", collect); }
};

// Copies a table, optionally damaged: keep cuts the copy to that many bytes, and spoil inverts
// every bit of the first byte while the size stays right. The default keep is the largest size_t,
// so it never cuts. With spoil the source must be readable and not empty, since bytes[0] is
// written.
void copyFile(const std::string& from, const std::string& to, size_t keep = size_t(-1), bool spoil = false) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (keep < bytes.size()) bytes.resize(keep);
    if (spoil) bytes[0] = char(bytes[0] ^ 0xFF);
    // The stream is a temporary, closed at the end of this statement, so the copy is complete on
    // disk before the caller loads it.
    std::ofstream(to, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string moveText(Move m) {
    char t[8];
    formatMove(m, t);
    return t;
}

} // namespace

TEST_F(Tablebase, PathProblemsAreNamedAndSkipped) {
    // One folder stays empty for the "no tables" case; the other gets a file that serves as a path
    // that exists but is no folder.
    ScratchDir empty, other;
    other.write("notes.txt", "no tables here\n");
    const std::string file = other.path() + "/notes.txt";
    struct Case {
        std::string path;
        int found;
        std::vector<std::string> said;
    };
    const char sep = TABLEBASE_PATH_SEPARATOR;
    const Case cases[] = {
        {TABLES, 7, {}},
        {"/no/such/folder", 0, {"Syzygy path: no folder '/no/such/folder'"}},
        {file, 0, {"Syzygy path: '" + file + "' is no folder"}},
        {empty.path(), 0, {"Syzygy path: no tables in '" + empty.path() + "'"}},
        {TABLES + sep + sep + "/no/such/folder", 7,
         {"Syzygy path: an empty folder name, skipped", "Syzygy path: no folder '/no/such/folder'"}},
        // The same tables twice are counted once.
        {TABLES + sep + TABLES, 7, {}},
        {"<empty>", 0, {}},
    };
    // The paths are loaded one after another with no unloading between them. The second case
    // expects 0 right after the first found 7, so a load must replace the earlier tables, not add
    // to them.
    for (const Case& c : cases) {
        said.clear();
        EXPECT_EQ(loadTablebases(c.path.c_str(), collect), c.found) << c.path;
        // The whole list is compared, so the number, the wording and the order of the messages all
        // count; a clean path must say nothing.
        EXPECT_EQ(said, c.said) << c.path;
        // The piece limit must fall back to 0 once a load finds nothing, otherwise it would still
        // describe the previous case's tables.
        EXPECT_EQ(tablebasePieces, c.found ? 4 : 0) << c.path;
    }
}

TEST_F(Tablebase, DamagedTablesAreNotUsed) {
    ScratchDir dir;
    // KQvK cut to half its size, KRvK's marks spoilt at its right size, KPvK sound.
    copyFile(TABLES + "/KQvK.rtbw", dir.path() + "/KQvK.rtbw", 136);
    // Only the first byte differs here, so a check of the size alone would let this copy through.
    copyFile(TABLES + "/KRvK.rtbw", dir.path() + "/KRvK.rtbw", size_t(-1), true);
    copyFile(TABLES + "/KPvK.rtbw", dir.path() + "/KPvK.rtbw");
    copyFile(TABLES + "/KPvK.rtbz", dir.path() + "/KPvK.rtbz");
    // A sound .rtbz does not rescue KQvK: its .rtbw is the cut one, and the load below must count
    // KPvK alone.
    copyFile(TABLES + "/KQvK.rtbz", dir.path() + "/KQvK.rtbz");
    // The library reads the sound ones through a folder of links in the temporary folder.
    ScratchDir temp;
    const char* oldTemp = std::getenv("TMPDIR");
    // The text is copied before setenv, which may invalidate the pointer from getenv. Afterwards
    // oldTemp serves only to tell whether the variable was set, so that an unset one is unset
    // again and not left as an empty string.
    const std::string keptTemp = oldTemp ? oldTemp : "";
    setenv("TMPDIR", temp.path().c_str(), 1);
    EXPECT_EQ(loadTablebases(dir.path().c_str(), collect), 1);
    if (oldTemp) setenv("TMPDIR", keptTemp.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "the links are left behind";
    // Fatal on purpose: the lines below index said[0] and said[1].
    ASSERT_EQ(said.size(), 2u);
    // Sorting makes the check independent of the order in which the folder's files are examined;
    // KQvK then comes before KRvK.
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said[0], "Syzygy path: KQvK.rtbw in " + dir.path() +
                           " is not used: damaged (its size is 136 bytes where its headers give 272)");
    EXPECT_EQ(said[1], "Syzygy path: KRvK.rtbw in " + dir.path() + " is not used: damaged (not a table: its first bytes)");
    ASSERT_TRUE(setupGame("8/8/8/4k3/8/8/8/4K2R w - - 0 1", 1));
    // -1 means that no table answers. Both damaged endings must give it, although each is an easy
    // win that a used table would report.
    EXPECT_EQ(probeWdl(game, WHITE), -1);
    ASSERT_TRUE(setupGame("8/8/8/4k3/8/8/8/4K2Q w - - 0 1", 1));
    EXPECT_EQ(probeWdl(game, WHITE), -1);
    ASSERT_TRUE(setupGame("8/8/8/8/8/k7/4P3/4K3 w - - 0 1", 1));
    EXPECT_EQ(probeWdl(game, WHITE), TB_RESULT_WIN);
    // With the links gone, the tables mapped while loading still answer, the root too.
    MoveList legal, kept;
    generateLegal(game, game.sideToMove, legal);
    int result, distance;
    EXPECT_TRUE(rankRootMoves(game, game.sideToMove, legal, kept, result, distance));
    EXPECT_EQ(result, TB_RESULT_WIN);
}

// The checker holds every table of the test data sound, and names what is wrong with one
// spoilt in each way it must notice.
TEST_F(Tablebase, TableCheckPassesSoundTablesAndNamesDamage) {
    // The extension chooses which kind of table to check for, and anything other than .rtbw is
    // checked as the second kind, so the folder may hold nothing but tables.
    for (const auto& e : std::filesystem::directory_iterator(TABLES)) {
        const std::string stem = e.path().stem().string();
        EXPECT_EQ(tableFileFault(e.path().string(), stem, e.path().extension() == ".rtbw"), "") << e.path();
    }
    std::ifstream in(TABLES + "/KRvKR.rtbw", std::ios::binary);
    const std::string sound((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Flips the mask's bits in one byte of a fresh copy, so each spoilt case has a single damaged
    // byte and the cases do not affect one another.
    auto spoilt = [&](size_t at, int mask) {
        std::string b = sound;
        b[at] = char(b[at] ^ mask);
        return b;
    };
    struct Case {
        std::string bytes, stem, fault;
    };
    // Two cases report a wrong size from opposite sides. Cutting 64 bytes leaves 12880 in the file
    // while the headers still give 12944; flipping a bit of byte 14 leaves all 12944 bytes but
    // makes the headers give 12880.
    const Case cases[] = {
        {sound.substr(0, sound.size() - 64), "KRvKR", "damaged (its size is 12880 bytes where its headers give 12944)"},
        {sound, "KQvKQ", "damaged (its piece list (byte 5) does not match its name)"},
        {sound, "KRvKN", "damaged (its flags, byte 4, do not match its name)"},
        {spoilt(6, 0x11), "KRvKR", "damaged (its piece list (byte 5) does not match its name)"},
        {spoilt(5, 0x0F), "KRvKR", "damaged (its order byte (byte 5) places no leading group)"},
        // The block count, a symbol, the index.
        {spoilt(50 + 3 * 8 + 2, 0x80), "KRvKR", "damaged (its symbol 8 names a symbol past its 452)"},
        {spoilt(14, 0x01), "KRvKR", "damaged (its size is 12944 bytes where its headers give 12880)"},
        {spoilt(1406, 0x01), "KRvKR", "damaged (its index entry 0 (byte 1406) points elsewhere)"},
    };
    // The bytes are checked straight from memory, so no damaged file has to be written.
    for (const Case& c : cases)
        EXPECT_EQ(tableDataFault(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.bytes.size(),
                                 c.stem, true),
                  c.fault);
}

// The root keeps exactly the moves whose position the tables give the best outcome, and
// ranks first a move that is one of them.
TEST_F(Tablebase, RootKeepsTheMovesThatKeepTheOutcome) {
    ASSERT_EQ(loadTablebases(TABLES.c_str(), collect), 7);
    struct Case {
        const char* fen;
        int result;
    };
    // Each result is seen from the side to move: the same queen ending is a win with White to move
    // and a loss with Black to move.
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/4K2Q w - - 0 1", TB_RESULT_WIN},
        {"8/8/8/4k3/8/8/8/4K2Q b - - 0 1", TB_RESULT_LOSS},
        {"8/8/8/8/8/4k3/4p3/2K5 w - - 0 1", TB_RESULT_LOSS},     // the pawn runs through
        {"8/8/8/8/4k3/8/4p3/2K5 w - - 0 1", TB_RESULT_DRAW},
        {"4k3/8/8/8/8/8/r7/R3K3 w - - 0 1", TB_RESULT_WIN},      // the rook falls
        {"r7/8/3k4/8/8/8/1R6/4K3 w - - 0 1", TB_RESULT_DRAW},
        // En passant on offer.
        {"8/8/8/2Pp4/8/8/7k/K7 w - d6 0 1", TB_RESULT_WIN},
        {"8/8/8/8/3pP3/8/8/k6K b - e3 0 1", TB_RESULT_WIN},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setupGame(c.fen, 1)) << c.fen;
        MoveList legal, kept;
        generateLegal(game, game.sideToMove, legal);
        // -1 is no outcome, so a result left unset by the call could not pass for an expected one.
        int result = -1, distance = -1;
        ASSERT_TRUE(rankRootMoves(game, game.sideToMove, legal, kept, result, distance)) << c.fen;
        EXPECT_EQ(result, c.result) << c.fen;
        std::vector<std::string> expected, got;
        const int side = game.sideToMove;
        // The expected set is built without the ranking: each legal move is played, the position
        // after it is probed for the opponent, and the move is taken back.
        for (int i = 0; i < legal.count; i++) {
            makeMove(game, legal.move[i], side);
            int after = probeWdl(game, side ^ 1);
            // A mate leaves no position for the tables to hold: it wins.
            MoveList replies;
            generateLegal(game, side ^ 1, replies);
            // With no reply left the probe's value is replaced: a king in check is mated, a loss
            // for the side to move there, and otherwise it is stalemate, a draw.
            if (replies.count == 0) after = attackersOf(game, game.kingSquare[side ^ 1], side ^ 1) ? TB_RESULT_LOSS : TB_RESULT_DRAW;
            // Taken back before the fatal check below, and needed so that the next move is played
            // from the root position.
            unmakeMove(game, legal.move[i], side);
            ASSERT_GE(after, 0) << c.fen << " " << moveText(legal.move[i]);
            // The probe speaks for the opponent, so subtracting from the win value turns the
            // outcome round: an opponent's loss becomes our win, and a draw stays a draw. This
            // relies on the outcomes being evenly spaced from a loss at 0 up to the win.
            if (TB_RESULT_WIN - after == c.result) expected.push_back(moveText(legal.move[i]));
        }
        for (int i = 0; i < kept.count; i++) got.push_back(moveText(kept.move[i]));
        std::vector<std::string> sortedGot = got;
        std::sort(sortedGot.begin(), sortedGot.end());
        std::sort(expected.begin(), expected.end());
        // Both lists are sorted, so this compares which moves were kept, not how they were ranked.
        EXPECT_EQ(sortedGot, expected) << c.fen;
    }
}

TEST_F(Tablebase, FiftyMoveRuleSpoilsALateWin) {
    ASSERT_EQ(loadTablebases(TABLES.c_str(), collect), 7);
    // Mate is far more than ten moves away: with 90 half-moves gone the win comes too late.
    const char* fen = "8/8/8/8/8/2k5/8/K6R w - - 90 1";
    // The setting changes after the tables are loaded, so it must take effect when the root is
    // ranked. From 90, only ten half-moves remain before the count reaches 100; with the rule off
    // the same position is a plain win.
    for (bool rule : {true, false}) {
        tablebaseSettings.rule50 = rule;
        ASSERT_TRUE(setupGame(fen, 1));
        MoveList legal, kept;
        generateLegal(game, game.sideToMove, legal);
        int result = -1, distance = -1;
        ASSERT_TRUE(rankRootMoves(game, game.sideToMove, legal, kept, result, distance));
        EXPECT_EQ(result, rule ? TB_RESULT_CURSED_WIN : TB_RESULT_WIN);
        // Even when the win is spoilt, the root must be left with a move to play.
        EXPECT_GT(kept.count, 0);
    }
}

TEST_F(Tablebase, NothingOutsideTheTablesOrWithCastling) {
    ASSERT_EQ(loadTablebases(TABLES.c_str(), collect), 7);
    // The first position has the pieces of KRvK, which the test data holds, so the castling right
    // alone must cause the refusal. The second has four pieces, within the limit, but no table;
    // the third exceeds the limit.
    const char* fens[] = {
        "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",     // castling rights
        "4k3/8/8/8/8/8/1q6/R3K3 w - - 0 1",   // KRvKQ: no table here
        "4k3/8/8/8/8/8/1p1p4/R3K3 w - - 0 1", // five pieces
    };
    for (const char* fen : fens) {
        ASSERT_TRUE(setupGame(fen, 1)) << fen;
        MoveList legal, kept;
        generateLegal(game, game.sideToMove, legal);
        // Left unset because the ranking is expected to refuse, and neither value is read
        // afterwards.
        int result, distance;
        EXPECT_FALSE(rankRootMoves(game, game.sideToMove, legal, kept, result, distance)) << fen;
    }
}
