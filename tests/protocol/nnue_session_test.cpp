// The network's options in both protocols: announced, a file that cannot be used named in
// one line with its reason, and games with the network on that stay legal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "eval/nnue.h"
#include "tablebase/tablebase.h"
#include "protocol/legality.h"
#include "protocol/think_session.h"
#include "protocol/uci_session.h"

namespace {

// Built from the source directory's macro, so the tests find the network whatever directory they
// run in.
const std::string NET = std::string(ZANDORTH_SOURCE_DIR) + "/nets/zandorth.nnue";

// The built-in network's file, cut to its first bytes when cut > 0, written into dir.
std::string copyNet(const ScratchDir& dir, const char* name, size_t cut = 0) {
    std::ifstream in(NET, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A network that is missing or cannot be opened reads as zero bytes and shows up here, not
    // later as a puzzling reply from the engine.
    EXPECT_GT(bytes.size(), 1000u);
    // A cut of 100 keeps the first 100 bytes, and the refusals expected below quote that same
    // count; 0 keeps the whole file.
    if (cut) bytes.resize(cut);
    const std::string path = dir.path() + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path reaches an engine.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Whole lines must match, so an option announced with another default or type does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct Refusal { std::string value; std::string reply; }; // reply: the start of the one line expected

// The network named as the engine names it, by its source and file; the architecture's
// words are the loader's, read here from the same file.
std::string described(const std::string& source, bool builtIn) {
    char reason[256];
    // The load happens in the test's own process and comes before netArchitectureName() is asked
    // below; reason is printed only if it fails.
    EXPECT_TRUE(loadNetworkFile(NET.c_str(), reason, sizeof reason)) << reason;
    return std::string(builtIn ? "the built-in network " : "network ") + source + ", architecture " +
           netArchitectureName() + ", " + std::to_string(std::filesystem::file_size(NET)) + " bytes";
}

// One change of the settings and the line it brings, "" for none.
struct Change { std::string setting, value, said; };

// Each change in turn, as the protocol sends it, with what comes back before the next ping.
std::vector<Change> networkChanges(const std::string& good) {
    // good is an uncut copy of the built-in file, so the two descriptions share architecture and
    // size and differ only in how they name the source.
    const std::string builtIn = described("<embedded>", true), file = described(good, false);
    // The order of the rows matters, as each reply depends on the settings the earlier rows left.
    // The refusal of /no/such.nnue names good because the row before loaded it, and the last
    // EvalFile row says "loaded" rather than "in use" because Use NNUE has just been switched off.
    return {
        {"Use NNUE", "false", ""}, // unchanged: nothing, as interfaces send every setting at start
        {"EvalFile", "<embedded>", ""},
        {"Use NNUE", "true", "NNUE evaluation in use: " + builtIn},
        {"Use NNUE", "true", ""},
        {"EvalFile", good, "NNUE evaluation in use: " + file},
        {"EvalFile", "/no/such.nnue", "EvalFile: '/no/such.nnue' refused: no such file; the network stays " + good},
        {"Use NNUE", "false", "NNUE evaluation off: the designed evaluation is in use"},
        {"EvalFile", "<embedded>", "EvalFile: loaded " + builtIn + "; it evaluates once Use NNUE is on"},
        {"Use NNUE", "1", "NNUE evaluation in use: " + builtIn},
    };
}

} // namespace

TEST(NnueSession, UciOptionsRefuseBadFilesAndAGameStaysLegal) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    EXPECT_TRUE(contains(u.handshake(), "option name Use NNUE type check default false"));
    EXPECT_TRUE(contains(u.handshake(), "option name EvalFile type string default <embedded>"));

    // Both copies go into the engine's own scratch directory; the one of 100 bytes is for the
    // refusals, the whole one for the changes that must succeed.
    const std::string cut = copyNet(u.dir(), "cut.nnue", 100), good = copyNet(u.dir(), "good.nnue");
    const Refusal refusals[] = {
        {"/no/such.nnue", "info string EvalFile: '/no/such.nnue' refused: no such file; the network stays <embedded>"},
        {cut, "info string EvalFile: '" + cut + "' refused: too short: 100 bytes"},
        {u.dir().path(), "info string EvalFile: '" + u.dir().path() + "' refused: not a regular file"},
    };
    for (const Refusal& r : refusals) {
        u.send("setoption name EvalFile value " + r.value);
        u.send("isready");
        std::vector<std::string> lines = u.readTo("readyok");
        // One line of refusal and readyok itself: a bad file may not bring a second message.
        ASSERT_EQ(lines.size(), 2u) << r.value;
        // rfind from position 0 tests for a prefix, so whatever follows "100 bytes" in the reply
        // is left open.
        EXPECT_EQ(lines[0].rfind(r.reply, 0), 0u) << lines[0];
    }
    // The refusals left <embedded> in place, so going to good and back makes two real changes.
    // Each brings one line, and with readyok that makes the 3 counted below.
    u.send("setoption name EvalFile value " + good);
    u.send("setoption name EvalFile value <embedded>");
    u.send("isready");
    EXPECT_EQ(u.readTo("readyok").size(), 3u);

    // Two threads and two lines, with the network on.
    for (const char* line : {"setoption name Use NNUE value true", "setoption name Threads value 2",
                             "setoption name MultiPV value 2", "ucinewgame"})
        u.send(line);
    // The same game kept twice: played for legalAfter, moves as the text of the next position
    // command. Both must grow together, or the move would be checked in another position than the
    // one searched.
    std::vector<std::string> played;
    std::string moves;
    for (int ply = 0; ply < 20; ply++) {
        u.send("position startpos" + (played.empty() ? std::string() : " moves" + moves));
        u.send("go depth 5");
        std::vector<UciInfo> infos;
        const std::string best = u.readBestMove(&infos);
        ASSERT_TRUE(legalAfter(START, played, best)) << "ply " << ply << ": " << best;
        ASSERT_FALSE(infos.empty());
        played.push_back(best);
        moves += " " + best;
    }
    EXPECT_EQ(u.quit(), 0);
}

TEST(NnueSession, CecpOptionsRefuseBadFilesAndAGameStaysLegal) {
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    e.send("xboard");
    e.send("protover 2");
    std::vector<std::string> features;
    ASSERT_TRUE(e.readUntil("feature done=1", 5000, &features));
    EXPECT_TRUE(contains(features, "feature option=\"Use NNUE -check 0\""));
    EXPECT_TRUE(contains(features, "feature option=\"EvalFile -file <embedded>\""));

    // Cut at another length than in the UCI test, so the byte count in the reply has to follow the
    // file.
    const std::string cut = copyNet(dir, "cut.nnue", 5000);
    const Refusal refusals[] = {
        {"/no/such.nnue", "tellusererror EvalFile: '/no/such.nnue' refused: no such file; the network stays <embedded>"},
        {cut, "tellusererror EvalFile: '" + cut + "' refused: too short: 5000 bytes"},
    };
    // Each ping gets a new number, so a late pong cannot be taken for the answer to the next
    // option.
    int pings = 0;
    for (const Refusal& r : refusals) {
        e.send("option EvalFile=" + r.value);
        e.send("ping " + std::to_string(++pings));
        std::vector<std::string> lines;
        ASSERT_TRUE(e.readUntil("pong " + std::to_string(pings), 5000, &lines));
        ASSERT_EQ(lines.size(), 2u) << r.value;
        EXPECT_EQ(lines[0].rfind(r.reply, 0), 0u) << lines[0];
    }

    // The random level's error applies to the network's scores too.
    for (const char* line : {"option Use NNUE=1", "new", "random", "sd 4"}) e.send(line);
    std::vector<std::string> played;
    for (int ply = 0; ply < 16; ply++) {
        // No position is sent here: the engine keeps the game on its own board, and go makes it
        // play whichever side is to move, so it plays both.
        e.send("go");
        const std::string move = readMove(e, 20000);
        // An empty answer matches no legal move, so a missing reply fails here as well.
        ASSERT_TRUE(legalAfter(START, played, move)) << "ply " << ply << ": " << move;
        played.push_back(move);
    }
    e.send("quit");
    int status = -1;
    EXPECT_TRUE(e.waitExit(status, 5000));
    EXPECT_EQ(status, 0);
}

TEST(NnueSession, EveryChangeOfTheNetworkNamesTheOneInUse) {
    {
        UciEngine u;
        ASSERT_TRUE(u.ready());
        for (const Change& c : networkChanges(copyNet(u.dir(), "good.nnue"))) {
            u.send("setoption name " + c.setting + " value " + c.value);
            u.send("isready");
            // The whole reply is compared: a change with nothing to say must bring readyok alone.
            std::vector<std::string> expected{"readyok"};
            if (!c.said.empty()) expected.insert(expected.begin(), "info string " + c.said);
            EXPECT_EQ(u.readTo("readyok"), expected) << c.setting << "=" << c.value;
        }
        EXPECT_EQ(u.quit(), 0);
    }
    // The same changes again over CECP, with a fresh engine that starts from the defaults, as the
    // first row of the table requires.
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    int pings = 0;
    for (const Change& c : networkChanges(copyNet(dir, "good.nnue"))) {
        // CECP check options take 1 and 0, so true and false are translated; the table's own "1"
        // and the file names go through as they are.
        e.send("option " + c.setting + "=" + (c.value == "true" ? "1" : c.value == "false" ? "0" : c.value));
        e.send("ping " + std::to_string(++pings));
        std::vector<std::string> lines, expected{"pong " + std::to_string(pings)};
        ASSERT_TRUE(e.readUntil(expected[0], 5000, &lines));
        // A refusal is the user's to see; the rest goes to the interface's log.
        if (!c.said.empty())
            expected.insert(expected.begin(), (c.said.rfind("EvalFile: '", 0) == 0 ? "tellusererror " : "# ") + c.said);
        // The prefix chosen above turns on the quote: "EvalFile: '/no/such.nnue' refused" is a
        // tellusererror, while "EvalFile: loaded" is a "# " line.
        EXPECT_EQ(lines, expected) << c.setting << "=" << c.value;
    }
    e.send("quit");
    int status = -1;
    EXPECT_TRUE(e.waitExit(status, 5000));
    EXPECT_EQ(status, 0);
}

TEST(NnueSession, APathThatLoopsIsNamedSoNotMissing) {
    ScratchDir dir;
    const std::string a = dir.path() + "/a", b = dir.path() + "/b";
    // A symbolic link may name a target that does not exist yet, so a can be made before b; with
    // both in place, opening either one goes round until the system gives up.
    ASSERT_EQ(symlink(b.c_str(), a.c_str()), 0);
    ASSERT_EQ(symlink(a.c_str(), b.c_str()), 0);
    const std::string loop = "too many levels of symbolic links";
    {
        UciEngine u;
        ASSERT_TRUE(u.ready());
        u.send("setoption name EvalFile value " + a);
        u.send("setoption name Book File value " + a);
        u.send("isready");
        const std::vector<std::string> lines = u.readTo("readyok");
        // One line for each setting, in the order sent, then readyok.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "info string EvalFile: '" + a + "' refused: " + loop + "; the network stays <embedded>");
        EXPECT_EQ(lines[1], "info string Book File: '" + a + "' cannot be read: " + loop + "; the book stays zanbook.pgn");
        EXPECT_EQ(u.quit(), 0);
    }
    // Only a build with tablebases is asked for a Syzygy path.
    if (TABLEBASES_BUILT_IN) {
        EngineProcess e({}, dir.path());
        e.send("xboard");
        e.send("egtpath syzygy " + a);
        e.send("ping 1");
        std::vector<std::string> seen;
        ASSERT_TRUE(e.readUntil("pong 1", 5000, &seen));
        // The pong is collected too, so seen has a first line even if the path brought no message;
        // this check then fails with the pong shown.
        EXPECT_EQ(seen[0], "telluser Syzygy path: '" + a + "' cannot be read: " + loop);
    }
    // These commands run from the program's arguments without a protocol, so the reason must
    // appear on standard output and the exit status must be 1.
    for (const char* command : {"bench", "evalnet"}) {
        SCOPED_TRACE(command);
        const std::vector<std::string> args = std::string(command) == "bench"
                                                  ? std::vector<std::string>{"bench", "1", "1", "nnue", a}
                                                  : std::vector<std::string>{"evalnet", START, a};
        EngineProcess e(args, dir.path());
        int status = -1;
        ASSERT_TRUE(e.waitExit(status, 10000));
        EXPECT_EQ(status, 1);
        // The refusal is the only line printed: no result may come from another evaluation in the
        // network's place.
        EXPECT_EQ(e.readAllStdout(100),
                  std::vector<std::string>{std::string(command) + ": the network " + a + " is refused: " + loop});
    }
}
