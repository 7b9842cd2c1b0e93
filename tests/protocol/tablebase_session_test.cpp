// Endgame tables through both protocols: loading them, the scores they give, the moves the
// root keeps, and bad paths and damaged tables answered in the protocol's own words.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "protocol/think_session.h"
#include "protocol/uci_session.h"
#include "tablebase/tablebase.h"

namespace {

const std::string TABLES = std::string(ZANDORTH_SOURCE_DIR) + "/tests/data/syzygy";
constexpr int TB_WIN_BOUND = 14800; // the shown scores of a tablebase win start here
constexpr int MATE_SHOWN = 100000;  // CECP shows a mate from here

#define NEED_TABLES() \
    if (!TABLEBASES_BUILT_IN) GTEST_SKIP() << "built without Fathom: apt-get install libfathom-dev"

int scoreOf(const UciInfo& i) {
    const int v = std::stoi(i.score.substr(i.score.find(' ') + 1));
    return i.score.rfind("mate", 0) == 0 ? (v > 0 ? MATE_SHOWN : -MATE_SHOWN) : v;
}

} // namespace

TEST(TablebaseSession, UciPathOptionsAndScores) {
    NEED_TABLES();
    UciEngine e;
    ASSERT_TRUE(e.ready());
    for (const char* option : {"SyzygyPath type string default <empty>",
                               "SyzygyProbeDepth type spin default 1 min 1 max 100",
                               "Syzygy50MoveRule type check default true",
                               "SyzygyProbeLimit type spin default 7 min 0 max 7"}) {
        const std::string line = std::string("option name ") + option;
        EXPECT_NE(std::find(e.handshake().begin(), e.handshake().end(), line), e.handshake().end()) << line;
    }
    e.send("setoption name SyzygyPath value " + TABLES);
    e.send("isready");
    EXPECT_EQ(e.readTo("readyok"), (std::vector<std::string>{"info string Found 7 tablebases", "readyok"}));

    struct Case {
        const char* fen;
        int lo, hi;                         // the last score's range
        std::set<std::string> moves;        // the moves that keep the result; empty: any
    };
    const Case cases[] = {
        // Won: only the moves that keep the win, among them some that drop the rook at once.
        {"8/8/8/8/8/2k5/8/K6R w - - 0 1", TB_WIN_BOUND, MATE_SHOWN, {}},
        // Lost for the side to move, and held when the pawn can be stopped.
        {"8/8/8/8/8/4k3/4p3/2K5 w - - 0 1", -MATE_SHOWN, -TB_WIN_BOUND, {}},
        {"8/8/8/8/4k3/8/4p3/2K5 w - - 0 1", 0, 0, {"c1d2", "c1d1"}},
        // The fifty-move count spoils the win: a cursed win.
        {"8/8/8/8/8/2k5/8/K6R w - - 90 1", 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        e.send(std::string("position fen ") + c.fen);
        e.send("go depth 6");
        std::vector<UciInfo> infos;
        std::vector<std::string> others;
        const std::string best = e.readBestMove(&infos, nullptr, 20000, &others);
        EXPECT_TRUE(others.empty()) << others.front();
        ASSERT_FALSE(infos.empty());
        const int s = scoreOf(infos.back());
        EXPECT_GE(s, c.lo);
        EXPECT_LE(s, c.hi);
        if (!c.moves.empty()) {
            EXPECT_TRUE(c.moves.count(best)) << best;
        }
    }
    // tbhits are counted in the info lines.
    e.send("position fen 4k3/8/8/8/8/8/r7/R3K3 w - - 0 1");
    e.send("go depth 5");
    bool tbhits = false;
    for (const std::string& line : e.readTo("bestmove"))
        tbhits = tbhits || std::regex_search(line, std::regex(" tbhits [1-9][0-9]* "));
    EXPECT_TRUE(tbhits);
}

TEST(TablebaseSession, BadPathsAndDamagedTablesSayOnlyProtocolLines) {
    NEED_TABLES();
    UciEngine e;
    ASSERT_TRUE(e.ready());
    // Half a table: the library would say so in words of its own on standard output.
    {
        std::ifstream in(TABLES + "/KQvK.rtbw", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(e.dir().path() + "/KQvK.rtbw", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    const std::string dir = e.dir().path();
    e.send("setoption name SyzygyPath value " + dir + "::/no/such/folder:" + TABLES + "/KQvK.rtbw");
    e.send("isready");
    const std::vector<std::string> expected = {
        "info string Syzygy path: KQvK.rtbw in " + dir + " is not used: damaged (its size is 136 bytes where its headers give 272)",
        "info string Syzygy path: an empty folder name, skipped",
        "info string Syzygy path: no folder '/no/such/folder'",
        "info string Syzygy path: '" + TABLES + "/KQvK.rtbw' is no folder",
        "info string Found 0 tablebases",
        "readyok",
    };
    EXPECT_EQ(e.readTo("readyok"), expected);
    // The damaged table is not used: an ordinary search, an ordinary score.
    e.send("position fen 8/8/8/4k3/8/8/8/4K2Q w - - 0 1");
    e.send("go depth 4");
    std::vector<UciInfo> infos;
    std::vector<std::string> others;
    e.readBestMove(&infos, nullptr, 20000, &others);
    EXPECT_TRUE(others.empty()) << others.front();
    ASSERT_FALSE(infos.empty());
    EXPECT_LT(scoreOf(infos.back()), TB_WIN_BOUND);
    EXPECT_EQ(e.quit(), 0);
}

TEST(TablebaseSession, CecpEgtpath) {
    NEED_TABLES();
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    e.send("xboard");
    e.send("protover 2");
    std::vector<std::string> seen;
    ASSERT_TRUE(e.readUntil("feature done=1", 5000, &seen));
    EXPECT_NE(seen.front().find(" egt=\"syzygy\""), std::string::npos) << seen.front();
    // Another kind of table is passed over; a missing folder is only noted, in a comment.
    e.send("egtpath gaviota /no/such/folder");
    e.send("egtpath syzygy /no/such/folder");
    e.send("ping 1");
    seen.clear();
    ASSERT_TRUE(e.readUntil("pong 1", 5000, &seen));
    EXPECT_EQ(seen, (std::vector<std::string>{"# Syzygy path: no folder '/no/such/folder'", "# Found 0 tablebases",
                                              "pong 1"}));

    e.send("egtpath syzygy " + TABLES);
    e.send("ping 2");
    seen.clear();
    ASSERT_TRUE(e.readUntil("pong 2", 5000, &seen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].rfind("# Found ", 0), 0u) << seen[0];
    EXPECT_NE(seen[0], "# Found 0 tablebases");
    e.send("force");
    e.send("post");
    e.send("setboard 8/8/8/8/8/2k5/8/K6R w - - 0 1");
    e.send("sd 6");
    e.send("go");
    seen.clear();
    ASSERT_TRUE(e.readUntil("move ", 20000, &seen, true));
    ThinkingLine last;
    for (const std::string& line : seen) {
        ThinkingLine t;
        if (parseThinkingLine(line, t)) last = t;
        else EXPECT_EQ(line.rfind("move ", 0), 0u) << line;
    }
    EXPECT_GE(last.score, TB_WIN_BOUND);
    EXPECT_LT(last.score, MATE_SHOWN);
}

// Helpers probe the tables in their own searches; the ThreadSanitizer build runs this too.
TEST(ThreadsTablebase, HelpersProbeTheSameTables) {
    NEED_TABLES();
    UciEngine e;
    ASSERT_TRUE(e.ready());
    e.send("setoption name Threads value 4");
    e.send("setoption name SyzygyPath value " + TABLES);
    e.send("isready");
    e.readTo("readyok");
    // Five pieces: the root is searched, and every capture leads into the tables.
    e.send("position fen 8/8/3k4/3p4/3P4/3K4/8/4R2r w - - 0 1");
    e.send("go depth 12");
    std::vector<UciInfo> infos;
    const std::string best = e.readBestMove(&infos, nullptr, 60000);
    EXPECT_FALSE(best.empty());
    ASSERT_FALSE(infos.empty());
    e.send("isready");
    EXPECT_EQ(e.readTo("readyok").back(), "readyok");
    EXPECT_EQ(e.quit(), 0);
}
