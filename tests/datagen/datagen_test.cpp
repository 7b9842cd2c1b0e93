// Openings, self-play records and resuming a stopped run: units in the process, the
// commands through the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
#include "support/command_output.h"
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

// Output and exit status of a shell command running the program (or, without program,
// of the command as it is).
std::string run(const std::string& args, int& status, bool withStderr = false, bool program = true) {
    const std::string cmd =
        (program ? std::string(ZANDORTH_BIN) + " " : std::string()) + args + (withStderr ? " 2>&1" : " 2>/dev/null");
    return commandOutput(cmd, status);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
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

// With predict, a search spends about its budget instead of at least it: never under the
// share the growth cap allows (no position here has a mate within reach to end it sooner),
// never more than without prediction, and less over a few positions.
TEST_F(DatagenTest, PredictedSearchesCentreOnTheBudget) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "6k1/5pp1/7p/8/8/7P/5PP1/3R2K1 w - - 0 1",
    };
    constexpr uint64_t SOFT = 5000;
    uint64_t floorTotal = 0, predictedTotal = 0;
    static Position p;
    for (const char* fen : fens) {
        ASSERT_TRUE(setupPosition(p, fen)) << fen;
        NodeSearchResult floor, predicted;
        clearHashTable();
        ASSERT_TRUE(searchByNodes(p, SOFT, 8 * SOFT, floor));
        clearHashTable();
        ASSERT_TRUE(searchByNodes(p, SOFT, 8 * SOFT, predicted, true));
        EXPECT_GE(floor.nodes, SOFT) << fen;
        EXPECT_LE(predicted.nodes, floor.nodes) << fen;
        EXPECT_GT(predicted.nodes * 5, 2 * SOFT) << fen;
        MoveList legal;
        generateLegal(p, p.sideToMove, legal);
        EXPECT_NE(std::find(legal.move, legal.move + legal.count, predicted.move), legal.move + legal.count) << fen;
        floorTotal += floor.nodes;
        predictedTotal += predicted.nodes;
    }
    EXPECT_LT(predictedTotal, floorTotal);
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
    ASSERT_EQ(loadOpeningBook(book.c_str(), b), 0);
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

// A book is read from plain files only, up to a bound, and a line too long for a position
// is none, so that no file makes the reading wait, run on or fill the memory.
TEST_F(DatagenTest, BooksAreBounded) {
    const std::string e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const std::string d4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1";
    const std::string path = tempPath("bounded.epd");
    {
        std::ofstream out(path, std::ios::binary);
        out << d4 << std::string(BOOK_MAX_LINE, ' ') << "x\n" << e4 << "\n";
    }
    OpeningBook b;
    ASSERT_EQ(loadOpeningBook(path.c_str(), b), 0);
    EXPECT_EQ(b.fens, std::vector<std::string>{e4});
    EXPECT_FALSE(b.cut);

    // Past the bound (zeros of a sparse file, then a line): only what comes before it counts.
    ASSERT_EQ(truncate(path.c_str(), off_t(BOOK_MAX_BYTES + 100)), 0);
    std::ofstream(path, std::ios::binary | std::ios::app) << "\n" << d4 << "\n";
    OpeningBook c;
    ASSERT_EQ(loadOpeningBook(path.c_str(), c), 0);
    EXPECT_EQ(c.fens, std::vector<std::string>{e4});
    EXPECT_TRUE(c.cut);
    std::remove(path.c_str());

    const std::string fifo = tempPath("bounded.fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero"), ::testing::TempDir()}) {
        OpeningBook none;
        EXPECT_EQ(loadOpeningBook(name.c_str(), none), ENODEV) << name;
        EXPECT_TRUE(none.fens.empty());
    }
    std::remove(fifo.c_str());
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
    // Leading zeros, however many, are the same number.
    EXPECT_EQ(run("\"genfens 8 seed " + std::string(63, '0') + "42 book None\" quit", status), one);
    EXPECT_EQ(run("\"genfens 0000000000000000000000000000000000000000000000000000000000000008 seed 42\" quit", status),
              one);

    // A book that is no plain file would never end (or never open): refused at once.
    const std::string fifo = tempPath("book.fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string args;
        const char* message;
    };
    const Case bad[] = {
        {"\"genfens 0 seed 1 book None\" quit", "count"},
        {"\"genfens x seed 1 book None\" quit", "count"},
        {"\"genfens 2 seed -5 book None\" quit", "seed"},
        {"\"genfens 2 seed 99999999999999999999999 book None\" quit", "seed 99999999999999999999999 is too large"},
        {"\"genfens 2 seed 0" + std::string(70, '9') + " book None\" quit", "too large"},
        {"\"genfens 2 seed 1 book /nonexistent/book.epd\" quit", "cannot read"},
        {"\"genfens 2 seed 1 book /dev/zero\" quit", "/dev/zero: not a regular file"},
        {"\"genfens 2 seed 1 book " + fifo + "\" quit", "not a regular file"},
    };
    for (const Case& c : bad) {
        const std::string out = run("timeout 60 " + std::string(ZANDORTH_BIN) + " " + c.args, status, false, false);
        EXPECT_NE(status, 0) << c.args;
        EXPECT_EQ(lines(out).size(), 1u) << c.args << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
        EXPECT_EQ(out.find("info string genfens "), std::string::npos) << out;
    }
    std::remove(fifo.c_str());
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

// What is not a record file, or not a plain file, is left exactly as it was, without
// waiting on it; so is a book that is not a plain file.
TEST(Datagen, RefusesWhatIsNoRecordFile) {
    const std::string pgn = tempPath("game.pgn"), text = tempPath("note.txt"), fifo = tempPath("out.fifo"),
                      damaged = tempPath("damaged.bin"), out = tempPath("unused.bin");
    std::ofstream(pgn, std::ios::binary) << "[Event \"?\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 1-0\n";
    std::ofstream(text, std::ios::binary) << "not a record\n";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int status;
    run("datagen " + damaged + " --games 1 --nodes 300", status);
    ASSERT_EQ(status, 0);
    std::string bytes = fileBytes(damaged);
    ASSERT_GE(bytes.size(), size_t(2 * RECORD_BYTES));
    bytes[RECORD_BYTES + 3] ^= 1;
    std::ofstream(damaged, std::ios::binary) << bytes;
    std::remove(out.c_str());

    struct Case {
        std::string args, message;
        std::string file; // its bytes must not change
    };
    const Case cases[] = {
        {pgn, "is not a file of training records (no record at byte 0)", pgn},
        {text, "less than a record", text},
        {damaged, "no record at byte 32", damaged},
        {fifo, "is not a regular file", ""},
        {::testing::TempDir(), "is not a regular file", ""},
        {out + " --book " + fifo, "cannot read the book " + fifo + ": not a regular file", ""},
        {out + " --book /dev/zero", "not a regular file", ""},
    };
    for (const Case& c : cases) {
        const std::string before = c.file.empty() ? "" : fileBytes(c.file);
        const std::string said =
            run("timeout 60 " + std::string(ZANDORTH_BIN) + " datagen " + c.args + " --games 1 --nodes 300", status, true,
                false);
        EXPECT_EQ(status, 1) << c.args << ": " << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.args << ": " << said;
        if (!c.file.empty()) {
            EXPECT_EQ(fileBytes(c.file), before) << c.args;
        }
    }
    struct stat st;
    EXPECT_TRUE(stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_NE(stat(out.c_str(), &st), 0) << "a refused book still created the output";
    for (const std::string& f : {pgn, text, fifo, damaged}) std::remove(f.c_str());
}

// The same command twice at once: one run writes, the other refuses and leaves the file to
// it, so the file is what one run alone writes.
TEST(Datagen, TwoRunsOnOneFileLeaveWhatOneLeaves) {
    const std::string shared = tempPath("shared.bin"), alone = tempPath("alone.bin");
    std::remove(shared.c_str());
    std::remove(alone.c_str());
    const std::string args = " --games 3 --nodes 2000 --seed 11"; // long enough for the runs to meet
    int status;
    run("datagen " + alone + args, status);
    ASSERT_EQ(status, 0);
    const std::string sayA = tempPath("a.txt"), sayB = tempPath("b.txt");
    std::string both;
    for (const std::string& say : {sayA, sayB}) {
        both += "(";
        both += ZANDORTH_BIN;
        both += " datagen " + shared + args + " 2>" + say + "; echo $? >>" + say + ") & ";
    }
    both += "wait";
    run(both, status, false, false);
    const std::string said = fileBytes(sayA) + fileBytes(sayB);
    EXPECT_NE(said.find("is in use by another datagen run"), std::string::npos) << said;
    EXPECT_NE(said.find("\n0\n"), std::string::npos) << said;
    EXPECT_NE(said.find("\n1\n"), std::string::npos) << said;
    EXPECT_EQ(fileBytes(shared), fileBytes(alone));
    for (const std::string& f : {shared, alone, sayA, sayB}) std::remove(f.c_str());
}

// The processes whose parent is pid, as /proc tells them.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // The parent is the second field after the command's closing parenthesis.
        const std::string stat = fileBytes(entry.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == pid) children.push_back(pid_t(std::stol(name)));
    }
    return children;
}

// Workers that die are named with what ended them, and the run goes on without them;
// when none is left it says so (not that the file cannot be written) and ends with 1.
TEST(Datagen, DeadWorkersAreReported) {
    const std::string out = tempPath("dead.bin"), said = tempPath("dead.txt");
    std::remove(out.c_str());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        freopen(said.c_str(), "w", stderr);
        execl(ZANDORTH_BIN, ZANDORTH_BIN, "datagen", out.c_str(), "--threads", "2", "--nodes", "300", nullptr);
        _exit(127);
    }
    std::vector<pid_t> workers;
    for (int i = 0; i < 200 && (workers.size() < 2 || fileBytes(out).empty()); i++) {
        usleep(50000);
        workers = childrenOf(pid);
    }
    ASSERT_EQ(workers.size(), 2u);
    kill(workers[0], SIGKILL);
    for (int i = 0; i < 200 && fileBytes(said).find("1 of 2 workers left") == std::string::npos; i++) usleep(50000);
    EXPECT_NE(fileBytes(said).find("was killed by signal 9 (Killed); 1 of 2 workers left"), std::string::npos)
        << fileBytes(said);
    const size_t before = fileBytes(out).size();
    for (int i = 0; i < 200 && fileBytes(out).size() == before; i++) usleep(50000);
    EXPECT_GT(fileBytes(out).size(), before) << "the other worker stopped too";
    kill(workers[1], SIGKILL);
    int s;
    waitpid(pid, &s, 0);
    ASSERT_TRUE(WIFEXITED(s));
    EXPECT_EQ(WEXITSTATUS(s), 1);
    const std::string text = fileBytes(said);
    EXPECT_NE(text.find("was killed by signal 9 (Killed); 0 of 2 workers left"), std::string::npos) << text;
    EXPECT_NE(text.find("no worker left"), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot write"), std::string::npos) << text;
    expectWholeGames(games(readAll(out)));
    std::remove(out.c_str());
    std::remove(said.c_str());
}

// A write that fails half-way (here the file size limit; a full disk alike) leaves the
// file at its last whole game: the games of a run without the limit, cut between two.
TEST(Datagen, FailedWriteCutsBackToTheLastWholeGame) {
    const std::string cut = tempPath("limited.bin"), whole = tempPath("unlimited.bin");
    std::remove(cut.c_str());
    std::remove(whole.c_str());
    int status;
    const std::string said = run("sh -c 'trap \"\" XFSZ; ulimit -f 40; exec " + std::string(ZANDORTH_BIN) + " datagen " +
                                     cut + " --nodes 300 --seed 6'",
                                 status, true, false);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("cannot write " + cut + ": File too large; it ends in its last whole game"), std::string::npos)
        << said;
    run("datagen " + whole + " --games 12 --nodes 300 --seed 6", status);
    ASSERT_EQ(status, 0);
    const std::string a = fileBytes(cut), b = fileBytes(whole);
    ASSERT_GT(a.size(), 0u);
    ASSERT_LT(a.size(), b.size());
    EXPECT_EQ(b.compare(0, a.size(), a), 0);
    size_t boundary = 0;
    for (const auto& game : games(readAll(whole)))
        if (boundary < a.size()) boundary += game.size() * RECORD_BYTES;
    EXPECT_EQ(boundary, a.size()) << "the file ends inside a game";
    std::remove(cut.c_str());
    std::remove(whole.c_str());
}

// The program's --help names every option that datagen's own usage names.
TEST(Datagen, HelpNamesEveryOption) {
    int status;
    const std::string help = run("--help", status), usage = run("datagen", status, true);
    std::set<std::string> options;
    for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2))
        options.insert(usage.substr(at, usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz", at + 2) - at));
    for (const std::string& option : options) EXPECT_NE(help.find(option + " "), std::string::npos) << option;
    EXPECT_EQ(options.size(), 7u) << usage;
    EXPECT_NE(help.find("--net FILE|embedded"), std::string::npos);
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
