// Openings, self-play records and resuming a stopped run: units in the process, the
// commands through the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datagen/nodesearch.h"
#include "datagen/openings.h"
#include "datagen/records.h"
#include "datagen/selfplay.h"
#include "movegen/generate.h"
#include "position/init.h"
#include "search/score.h"
#include "search/tt.h"

namespace {

class DatagenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initEngineTables();
        ASSERT_TRUE(resizeHashTable(GENFENS_HASH_MB));
    }
    void TearDown() override { resizeHashTable(DEFAULT_HASH_MB); }
};

std::string tempPath(const char* name) {
    return ::testing::TempDir() + "zandorth_datagen_" + std::to_string(getpid()) + "_" + name;
}

// Output and exit status of a shell command running the program.
std::string run(const std::string& args, int& status, bool withStderr = false) {
    const std::string cmd = std::string(ZANDORTH_BIN) + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int s = p ? pclose(p) : -1;
    status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// All records of a file; fails the test on any damaged one.
std::vector<TrainingRecord> readAll(const std::string& path) {
    std::vector<TrainingRecord> v;
    RecordReader reader;
    EXPECT_TRUE(reader.open(path.c_str()));
    TrainingRecord r;
    while (reader.next(r)) v.push_back(r);
    EXPECT_EQ(reader.damaged, 0u) << path;
    return v;
}

// The records split into games as datagen writes them: plies one after the other, one result.
std::vector<std::vector<TrainingRecord>> games(const std::vector<TrainingRecord>& records) {
    std::vector<std::vector<TrainingRecord>> g;
    for (const TrainingRecord& r : records) {
        if (g.empty() || r.ply != g.back().back().ply + 1 || r.result != g.back().back().result) g.emplace_back();
        g.back().push_back(r);
    }
    return g;
}

std::string boardOf(const Position& p) {
    char fen[FEN_SIZE];
    formatFen(p, fen);
    return std::string(fen).substr(0, std::string(fen).find(' '));
}

TEST_F(DatagenTest, OpeningsAreLegalBalancedAndRepeatable) {
    Random a{123}, b{123};
    OpeningBook none;
    static Position p, q;
    std::set<std::string> seen;
    for (int i = 0; i < 6; i++) {
        ASSERT_TRUE(makeOpening(a, none, p));
        ASSERT_TRUE(makeOpening(b, none, q));
        char fp[FEN_SIZE], fq[FEN_SIZE];
        formatFen(p, fp);
        formatFen(q, fq);
        EXPECT_STREQ(fp, fq);
        seen.insert(fp);
        EXPECT_TRUE(gamePly(p) == 8 || gamePly(p) == 9) << fp;
        // The FEN sets up again, with a move to play, and the search on a cleared table
        // gives the score that kept it.
        static Position again;
        ASSERT_TRUE(setupPosition(again, fp)) << fp;
        MoveList legal;
        generateLegal(again, again.sideToMove, legal);
        EXPECT_GT(legal.count, 0) << fp;
        clearHashTable();
        NodeSearchResult r;
        ASSERT_TRUE(searchByNodes(p, OPENING_SOFT_NODES, OPENING_HARD_NODES, r));
        EXPECT_LE(std::abs(r.score), OPENING_MAX_SCORE) << fp;
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(DatagenTest, BookOpeningsLeaveOutLostLines) {
    const std::string book = tempPath("book.epd");
    {
        std::ofstream out(book);
        out << "not a position\n";
        out << "4k3/8/8/8/8/8/8/QQQQK3 w - - id \"lost\";\n";                   // EPD, no counts
        out << "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n";  // FEN
    }
    OpeningBook b;
    ASSERT_TRUE(loadOpeningBook(book.c_str(), b));
    ASSERT_EQ(b.fens.size(), 2u);
    Random rng{9};
    static Position p;
    for (int i = 0; i < 8; i++) {
        ASSERT_TRUE(makeOpening(rng, b, p));
        EXPECT_NE(p.pieceBoard[PAWN], 0u) << "the lost line was kept";
        EXPECT_EQ(gamePly(p), 1 + BOOK_EXTRA_PLIES);
    }
    std::remove(book.c_str());
}

TEST(Genfens, CommandAsMatchToolsSendIt) {
    int status;
    const std::string one = run("\"genfens 8 seed 42 book None\" quit", status);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> v = lines(one);
    ASSERT_EQ(v.size(), 8u) << one;
    for (const std::string& l : v) EXPECT_EQ(l.rfind("info string genfens ", 0), 0u) << l;
    EXPECT_EQ(run("genfens 8 seed 42 book None quit", status), one);
    EXPECT_NE(run("\"genfens 8 seed 43 book None\" quit", status), one);

    struct Case {
        const char* args;
        const char* message;
    };
    const Case bad[] = {
        {"\"genfens 0 seed 1 book None\" quit", "count"},
        {"\"genfens x seed 1 book None\" quit", "count"},
        {"\"genfens 2 seed -5 book None\" quit", "seed"},
        {"\"genfens 2 seed 99999999999999999999999 book None\" quit", "seed"},
        {"\"genfens 2 seed 1 book /nonexistent/book.epd\" quit", "cannot read"},
    };
    for (const Case& c : bad) {
        const std::string out = run(c.args, status);
        EXPECT_NE(status, 0) << c.args;
        EXPECT_EQ(lines(out).size(), 1u) << c.args << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
        EXPECT_EQ(out.find("info string genfens "), std::string::npos) << out;
    }
}

TEST(Records, RoundTripAndDamage) {
    initEngineTables();
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/8/8/8/8/2k5/8/KBN5 w - - 37 90",
    };
    const std::string path = tempPath("roundtrip.bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::vector<TrainingRecord> written;
    static Position p, back;
    int score = -MATE + 3;
    for (const char* fen : fens) {
        ASSERT_TRUE(setupPosition(p, fen));
        TrainingRecord r = makeRecord(p, score, true, packMove(8, 16, WHITE, PAWN, QUEEN));
        r.result = RESULT_WHITE_WINS;
        score += 9000;
        uint8_t b[RECORD_BYTES];
        packRecord(r, b);
        std::fwrite(b, 1, RECORD_BYTES, f);
        written.push_back(r);
        ASSERT_TRUE(recordPosition(r, back));
        EXPECT_EQ(boardOf(back), boardOf(p));
        EXPECT_EQ(back.sideToMove, p.sideToMove);
        EXPECT_EQ(gamePly(back), gamePly(p));
        EXPECT_EQ(fiftyCount(back), fiftyCount(p));
    }
    std::fclose(f);
    std::vector<TrainingRecord> read = readAll(path);
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); i++) EXPECT_EQ(std::memcmp(&read[i], &written[i], sizeof read[i]), 0);

    // A changed byte in the second record and a part of a record at the end: both named, the
    // rest read.
    std::string bytes = fileBytes(path);
    bytes[RECORD_BYTES + 5] ^= 0x10;
    bytes += "xyz";
    std::ofstream(path, std::ios::binary) << bytes;
    testing::internal::CaptureStderr();
    RecordReader reader;
    ASSERT_TRUE(reader.open(path.c_str()));
    TrainingRecord r;
    int good = 0;
    while (reader.next(r)) good++;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(good, 2);
    EXPECT_EQ(reader.damaged, 2u);
    EXPECT_NE(err.find("offset 32"), std::string::npos) << err;
    EXPECT_NE(err.find("offset 96"), std::string::npos) << err;
    std::remove(path.c_str());
}

// Checks what every datagen file must hold: whole games of consecutive plies with one
// result, the side to move by the ply, and a won game ending on the winner's score.
void expectWholeGames(const std::vector<std::vector<TrainingRecord>>& g) {
    initEngineTables();
    static Position p;
    for (const auto& game : g) {
        EXPECT_TRUE(game.front().ply == 8 || game.front().ply == 9);
        for (const TrainingRecord& r : game) {
            EXPECT_EQ((r.flags & RECORD_BLACK_TO_MOVE) != 0, (r.ply & 1) != 0);
            EXPECT_TRUE(recordPosition(r, p));
        }
        const TrainingRecord& last = game.back();
        const int white = (last.flags & RECORD_BLACK_TO_MOVE) ? -last.score : last.score;
        if (last.result == RESULT_WHITE_WINS) {
            EXPECT_GE(white, WIN_SCORE);
        } else if (last.result == RESULT_BLACK_WINS) {
            EXPECT_LE(white, -WIN_SCORE);
        }
    }
}

TEST(Datagen, GamesAreWholeAndResumeAddsNewOnes) {
    const std::string out = tempPath("games.bin");
    std::remove(out.c_str());
    int status;
    run("datagen " + out + " --games 2 --nodes 500 --threads 2 --seed 5", status);
    ASSERT_EQ(status, 0);
    const std::string first = fileBytes(out);
    auto g = games(readAll(out));
    ASSERT_EQ(g.size(), 2u);
    expectWholeGames(g);

    // A part of a record at the end is cut off; the job counts what the file holds.
    std::ofstream(out, std::ios::binary | std::ios::app) << std::string(13, '\x5a');
    const std::string said = run("datagen " + out + " --games 4 --nodes 500 --threads 2 --seed 5", status, true);
    EXPECT_EQ(status, 0);
    EXPECT_NE(said.find("13 bytes cut off"), std::string::npos) << said;
    const std::string second = fileBytes(out);
    ASSERT_EQ(second.compare(0, first.size(), first), 0);
    g = games(readAll(out));
    ASSERT_EQ(g.size(), 4u);
    expectWholeGames(g);
    // The games after the restart are new ones, not the first two again.
    EXPECT_NE(std::memcmp(&g[2][0], &g[0][0], sizeof g[0][0]), 0);
    EXPECT_NE(std::memcmp(&g[3][0], &g[1][0], sizeof g[0][0]), 0);
    // Done already: nothing added.
    run("datagen " + out + " --games 4 --nodes 500", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileBytes(out), second);
    std::remove(out.c_str());
}

TEST(Datagen, StoppedRunKeepsWholeGames) {
    const std::string out = tempPath("stopped.bin");
    std::remove(out.c_str());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        freopen("/dev/null", "w", stderr);
        execl(ZANDORTH_BIN, ZANDORTH_BIN, "datagen", out.c_str(), "--threads", "3", "--nodes", "300", nullptr);
        _exit(127);
    }
    // Until games have been written, then stopped as a user would.
    for (int i = 0; i < 200 && fileBytes(out).size() < 20 * RECORD_BYTES; i++) usleep(50000);
    kill(pid, SIGTERM);
    int s;
    waitpid(pid, &s, 0);
    ASSERT_TRUE(WIFEXITED(s));
    EXPECT_EQ(WEXITSTATUS(s), 0);
    const std::string bytes = fileBytes(out);
    ASSERT_GE(bytes.size(), size_t(20 * RECORD_BYTES));
    EXPECT_EQ(bytes.size() % RECORD_BYTES, 0u);
    const auto g = games(readAll(out));
    expectWholeGames(g);
    std::remove(out.c_str());
}

TEST(Datagen, BadArgumentsGetTheUsage) {
    const char* bad[] = {
        "datagen",
        "datagen a.bin b.bin",
        "datagen a.bin --games 2 --positions 9",
        "datagen a.bin --threads 0",
        "datagen a.bin --nodes x",
        "datagen a.bin --seed",
        "datagen a.bin --fast",
        "datagen a.bin --net",
    };
    for (const char* args : bad) {
        int status;
        const std::string said = run(std::string(args), status, true);
        EXPECT_EQ(status, 2) << args;
        EXPECT_NE(said.find("Usage: zandorth datagen"), std::string::npos) << args;
    }
}

} // namespace

TEST(Datagen, GamesWithTheNetwork) {
    const std::string out = tempPath("net.bin");
    std::remove(out.c_str());
    int status;
    // A network that cannot be used ends the job before anything is written.
    std::string said = run("datagen " + out + " --games 1 --net " + tempPath("no-such.nnue"), status, true);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("refused: no such file"), std::string::npos) << said;
    EXPECT_EQ(fileBytes(out).size(), 0u);
    run("datagen " + out + " --games 2 --nodes 500 --threads 2 --seed 3 --net embedded", status);
    ASSERT_EQ(status, 0);
    const auto g = games(readAll(out));
    ASSERT_EQ(g.size(), 2u);
    expectWholeGames(g);
    std::remove(out.c_str());
}
