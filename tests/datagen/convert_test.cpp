// The PGN converter: comment scores, what a game gives and how it is counted, in the
// process; the command's files and failures through the program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/convert.h"
#include "datagen/records.h"
#include "position/fen.h"
#include "position/init.h"
#include "search/score.h"
#include "support/command_output.h"

namespace {

// The process id keeps test processes that run at the same time off each other's files; within one
// process, name must tell the files apart.
std::string tempPath(const char* name) {
    return ::testing::TempDir() + "zandorth_convert_" + std::to_string(getpid()) + "_" + name;
}

// Standard error and exit status of a shell line; BIN stands for the program.
std::string shell(std::string line, int& status) {
    // Only the first "BIN" is replaced, so the program has to come before any path that might hold
    // these letters. A line without it makes replace throw, as find then gives npos.
    line.replace(line.find("BIN"), 3, ZANDORTH_BIN);
    // The redirection binds to the last command of the line, so in a line such as "trap ...;
    // ulimit ...; BIN ..." it is the program's messages that are caught.
    return commandOutput(line + " 2>&1", status);
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so a program
// started next sees the whole text. A file already there is replaced.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Bytes left over after the last whole record fail the test, but the loop stops before them and
// never reads past the end. A record that does not unpack is still pushed, which keeps the indexes
// in step with the file.
std::vector<TrainingRecord> unpackAll(const std::string& bytes) {
    EXPECT_EQ(bytes.size() % RECORD_BYTES, 0u);
    std::vector<TrainingRecord> v;
    for (size_t at = 0; at + RECORD_BYTES <= bytes.size(); at += RECORD_BYTES) {
        TrainingRecord r;
        EXPECT_TRUE(unpackRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at), r)) << at;
        v.push_back(r);
    }
    return v;
}

// Converts pgn in the process: the records written, the counts in stats.
std::vector<TrainingRecord> convertText(const std::string& pgn, ConvertStats& stats) {
    initEngineTables();
    // The stream reads straight from the string's memory, so pgn must outlive it; mode "r" means
    // nothing is written through the cast pointer.
    std::FILE* in = fmemopen(const_cast<char*>(pgn.data()), pgn.size(), "r");
    std::FILE* out = std::tmpfile();
    EXPECT_TRUE(convertPgn(in, "test.pgn", out, "out.bin", stats));
    // The write position after the conversion is the number of bytes written. It has to be taken
    // before the rewind, which is also what allows the stream to change from writing to reading.
    std::string bytes(std::ftell(out), '\0');
    std::rewind(out);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(in);
    std::fclose(out);
    return unpackAll(bytes);
}

// A game of knight moves there and back, each scored, so that any length is legal.
std::string shuffleGame(int plies, const char* result = "1-0", const char* fen = nullptr) {
    // Four plies bring the knights home, so ply i plays moves[i % 4]: 10 plies are two full rounds
    // and then Nf3 Nf6. A fen passed in must have White to move and these knight moves legal. As
    // each ply has a score, a converted game gives as many records as plies.
    const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string g = "[Event \"shuffle\"]\n[Result \"" + std::string(result) + "\"]\n";
    if (fen) g += "[FEN \"" + std::string(fen) + "\"]\n";
    g += "\n";
    for (int i = 0; i < plies; i++) g += std::string(moves[i % 4]) + " {+0.10/5 0.1s}" + (i % 8 == 7 ? "\n" : " ");
    return g + result + "\n\n";
}

// Keeps the piece placement alone, the FEN up to its first blank; side to move and ply are
// compared through the record's own fields.
std::string boardOf(const Position& p) {
    char fen[FEN_SIZE];
    formatFen(p, fen);
    return std::string(fen).substr(0, std::string(fen).find(' '));
}

TEST(Convert, CommentScores) {
    struct Case {
        const char* text;
        bool scored;
        int score;
    };
    // Pawn scores become hundredths, so "-1.5/3" gives -150. Mates are written in moves but scored
    // in plies: "+M3" is 2 * 3 - 1 = 5 plies, "-M5" is 2 * 5 = 10. A huge pawn score is held just
    // below MATE_SHOWN_BOUND, so that it cannot pass for a mate. A score needs its "/" and a depth
    // after it.
    const Case cases[] = {
        {"+0.35/12 0.21s", true, 35},
        {"-1.5/3", true, -150},
        {" 0.00/1 0.01s", true, 0},
        {"+M3/20 0.1s", true, MATE - 5},
        {"-M5/20 0.10s", true, -(MATE - 10)},
        {"-M0/1", true, -MATE},
        {"+12345.00/9", true, MATE_SHOWN_BOUND - 1},
        // A time alone, as written for a ponder hit, and other comments: no score.
        {"0.11s", false, 0},
        {"12.5s", false, 0},
        {"", false, 0},
        {"book", false, 0},
        {"White mates", false, 0},
        {"Move 12", false, 0},
        {"+0.x/12", false, 0},
        {"+0.35", false, 0},
        {"+0.35/", false, 0},
        {"-", false, 0},
        {"+M/3", false, 0},
    };
    for (const Case& c : cases) {
        int score = 0;
        EXPECT_EQ(commentScore(c.text, score), c.scored) << c.text;
        if (c.scored) {
            EXPECT_EQ(score, c.score) << c.text;
        }
    }
}

TEST(Convert, GamesAreCountedOnceEach) {
    struct Case {
        const char* what;
        std::string pgn;
        ConvertStats want;
    };
    // A sound game of two scored plies. Placed after a faulty game it shows that reading picks up
    // again, and it adds 1 game, 1 converted and 2 records to the expected counts.
    const std::string next = "[Event \"next\"]\n[Result \"1-0\"]\n\n1. e4 {+0.30/10} e5 {-0.20/10} 1-0\n";
    // Fields: games, converted, unscored, damaged, unfinished, variants, records, moves without a score.
    const Case cases[] = {
        {"comments without a score, as a pondering match writes them",
         "[Result \"1/2-1/2\"]\n\n1. e4 {+0.30/10 0.1s} e5 {0.11s} 2. Nf3 {book} Nc6 {} 3. Bb5 {see above} a6\n"
         "4. Ba4 {+0.25/11 0.2s} 1/2-1/2\n",
         {1, 1, 0, 0, 0, 0, 2, 5}},
        {"an escape line after blank lines and indented text",
         next + "\n   \n% a note\n  \t\n% another\n" + next,
         {2, 2, 0, 0, 0, 0, 4, 0}},
        {"an unclosed variation ends at the next tag section",
         "[Result \"0-1\"]\n\n1. d4 {+0.10/3} (1. e4 e5 2. Nf3 {+0.1/2} Nc6 0-1\n\n" + next,
         {2, 1, 0, 1, 0, 0, 3, 0}},
        {"an unclosed comment ends at the next game",
         "[Result \"0-1\"]\n\n1. d4 {+0.10/3} d5 {-0.10/3 and then\nsome\n" + next,
         {2, 1, 0, 1, 0, 0, 3, 1}},
        {"a variation with comments and a rest-of-line remark is skipped",
         "[Result \"1-0\"]\n\n1. e4 {+0.30/10} (1. d4 {)} ; a (\n d5) e5 {-0.20/10} 1-0\n",
         {1, 1, 0, 0, 0, 0, 2, 0}},
        {"a damaged game without a result is damaged only",
         "[Event \"a\"]\n\n1. e4 {+0.30/10} Ke7 *\n" + next,
         {2, 1, 0, 1, 0, 0, 2, 0}},
        {"a game of unscored moves, one without a result, another variant",
         "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n[Result \"*\"]\n\n1. e4 {+0.3/9} *\n\n"
         "[Variant \"atomic\"]\n[Result \"1-0\"]\n\n1. e4 {+0.3/9} 1-0\n",
         {3, 0, 1, 0, 1, 1, 0, 3}},
        {"a board that a record cannot hold",
         "[FEN \"4k2P/8/8/8/8/8/8/4K3 w - - 0 1\"]\n[Result \"1-0\"]\n\n1. Kd2 {+5.00/9} 1-0\n" + next,
         {2, 1, 0, 1, 0, 0, 2, 0}},
        {"a game cut off keeps its records", next.substr(0, next.size() - 5), {1, 0, 0, 1, 0, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        ConvertStats s;
        const std::vector<TrainingRecord> records = convertText(c.pgn, s);
        const ConvertStats& w = c.want;
        EXPECT_EQ(s.games, w.games) << c.what;
        EXPECT_EQ(s.converted, w.converted) << c.what;
        EXPECT_EQ(s.unscored, w.unscored) << c.what;
        EXPECT_EQ(s.damaged, w.damaged) << c.what;
        EXPECT_EQ(s.unfinished, w.unfinished) << c.what;
        EXPECT_EQ(s.variants, w.variants) << c.what;
        EXPECT_EQ(s.records, w.records) << c.what;
        EXPECT_EQ(s.movesWithoutScore, w.movesWithoutScore) << c.what;
        // Compares the count with what is really in the file, not just with the expected number.
        EXPECT_EQ(records.size(), s.records) << c.what;
        // The five outcomes exclude each other and cover each game read, so they must add up to
        // the total.
        EXPECT_EQ(s.games, s.converted + s.unscored + s.damaged + s.unfinished + s.variants) << c.what;
    }
}

TEST(Convert, PliesPastTheStacksAreCountedOn) {
    struct Case {
        const char* fen;
        int firstPly;
    };
    // The first ply follows from the FEN's move number: move 101 with White to move is (101 - 1) *
    // 2 = 200, so the last of the 1200 records has ply 1399.
    const Case cases[] = {
        {nullptr, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 101", 200},
    };
    for (const Case& c : cases) {
        ConvertStats s;
        const std::vector<TrainingRecord> records = convertText(shuffleGame(1200, "1/2-1/2", c.fen), s);
        ASSERT_EQ(records.size(), 1200u);
        // An assertion that ends the test, as one slip in the count would otherwise be reported
        // for each later record.
        for (size_t i = 0; i < records.size(); i++) ASSERT_EQ(records[i].ply, c.firstPly + int(i)) << i;
    }
}

TEST(Convert, FixtureGivesTheRecordsAndNamesTheFaults) {
    initEngineTables();
    const std::string pgn = std::string(ZANDORTH_SOURCE_DIR) + "/tests/data/pgn/scored.pgn";
    const std::string out = tempPath("converted.bin");
    // The converter appends, so a file left by an earlier run would add its records to the count.
    std::remove(out.c_str());
    int status;
    const std::string said = shell("BIN convert " + pgn + " " + out, status);
    EXPECT_EQ(status, 0);
    // Each fault is named by game, the line the game starts on and the line of the fault. In the
    // summary the outcomes add up to the games: 2 + 0 + 2 + 1 + 1 = 6.
    for (const char* message :
         {"game 2 (from line 8), line 14: illegal move \"Kxe4\"", "game 6 (from line 33), line 36: a comment without its end",
          "scored.pgn: 6 games read: 2 converted, 0 unscored, 2 damaged, 1 without a result, 1 of other variants; 8 "
          "records written, 4 moves without a score\n"})
        EXPECT_NE(said.find(message), std::string::npos) << message << "\n" << said;

    struct Expected {
        const char* board;
        int score, result, ply, flags;
    };
    // Scores are from the side to move: in the drawn game the pawn-up White has 120, then Black to
    // move has -95. The ply counts moves, not records, so the first row can stand at ply 2 with no
    // record before it.
    const Expected expected[] = {
        {"rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR", -350, RESULT_BLACK_WINS, 2, 0},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR", MATE - 1, RESULT_BLACK_WINS, 3, RECORD_BLACK_TO_MOVE},
        {"4k3/8/8/8/8/8/4P3/4K3", 120, RESULT_DRAW, 0, 0},
        {"4k3/8/8/8/4P3/8/8/4K3", -95, RESULT_DRAW, 1, RECORD_BLACK_TO_MOVE},
        {"8/3k4/8/8/4P3/8/8/4K3", 110, RESULT_DRAW, 2, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 35, RESULT_WHITE_WINS, 0, 0},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR", 30, RESULT_WHITE_WINS, 2, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 10, RESULT_WHITE_WINS, 0, 0},
    };
    const std::vector<TrainingRecord> records = unpackAll(fileBytes(out));
    // Must end the test on a mismatch, since the loop indexes expected by record number.
    ASSERT_EQ(records.size(), std::size(expected));
    static Position p;
    for (size_t i = 0; i < records.size(); i++) {
        const TrainingRecord& r = records[i];
        ASSERT_TRUE(recordPosition(r, p));
        EXPECT_EQ(boardOf(p), expected[i].board) << i;
        EXPECT_EQ(r.score, expected[i].score) << i;
        EXPECT_EQ(r.result, expected[i].result) << i;
        EXPECT_EQ(r.ply, expected[i].ply) << i;
        EXPECT_EQ(r.flags, expected[i].flags) << i;
    }
    // Appended: a second run doubles the file.
    shell("BIN convert " + pgn + " " + out, status);
    EXPECT_EQ(unpackAll(fileBytes(out)).size(), 2 * std::size(expected));
    std::remove(out.c_str());

    // The usage must be the very start of the output. Status 2 marks a wrong command line, while
    // files that cannot be used give 1.
    EXPECT_EQ(shell("BIN convert " + pgn, status).find("Usage: zandorth convert"), 0u);
    EXPECT_EQ(status, 2);
}

TEST(Convert, FilesThatCannotBeUsedAreRefusedUntouched) {
    const std::string pgn = tempPath("refused.pgn"), out = tempPath("refused.bin");
    writeFile(pgn, shuffleGame(4));
    struct Case {
        // outHolds is what the output file contains before the run; empty means that there is no
        // such file.
        std::string in, out, outHolds, message;
    };
    const Case cases[] = {
        {"/nonexistent.pgn", out, "", "cannot read /nonexistent.pgn"},
        {::testing::TempDir(), out, "", "cannot read " + ::testing::TempDir()},
        {pgn, pgn, "", "are the same file"},
        // Records after a part of one would be misread.
        {pgn, out, std::string(RECORD_BYTES + 5, 'x'), "ends in a part of a record (5 bytes over)"},
    };
    for (const Case& c : cases) {
        std::remove(out.c_str());
        if (!c.outHolds.empty()) writeFile(out, c.outHolds);
        int status;
        const std::string said = shell("BIN convert " + c.in + " " + c.out, status);
        EXPECT_EQ(status, 1) << c.message;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // No summary line may appear: the refusal comes before any game is counted.
        EXPECT_EQ(said.find("games read"), std::string::npos) << said;
        if (c.out != c.in) {
            // A refused run must neither create the output nor remove one that was there. The case
            // with the same file twice does not use out; its input is compared after the loop.
            EXPECT_EQ(access(out.c_str(), F_OK) == 0, !c.outHolds.empty()) << c.message;
            EXPECT_EQ(fileBytes(out), c.outHolds) << c.message;
        }
    }
    EXPECT_EQ(fileBytes(pgn), shuffleGame(4));
    std::remove(pgn.c_str());
    std::remove(out.c_str());
}

TEST(Convert, AFailedWriteKeepsAndCountsWholeGamesOnly) {
    const std::string pgn = tempPath("many.pgn"), out = tempPath("limited.bin");
    std::string games;
    // 20 games of 10 scored plies make 200 records, the number a run without a failure would
    // write.
    for (int i = 0; i < 20; i++) games += shuffleGame(10);
    writeFile(pgn, games);
    struct Case {
        std::string line, error;
    };
    // /dev/full fails every write, so out is never created and the counts must be 0. In the other
    // case the ignored XFSZ signal is inherited by the program: the write then returns an error
    // instead of the signal ending the process.
    const Case cases[] = {
        {"BIN convert " + pgn + " /dev/full", "cannot write /dev/full: No space left on device"},
        // A file size limit fails a write part of the way through a game.
        {"trap '' XFSZ; ulimit -f 1; BIN convert " + pgn + " " + out, "cannot write " + out + ": File too large"},
    };
    for (const Case& c : cases) {
        std::remove(out.c_str());
        int status;
        const std::string said = shell(c.line, status);
        EXPECT_EQ(status, 1) << said;
        EXPECT_NE(said.find(c.error), std::string::npos) << said;
        const std::string bytes = fileBytes(out);
        // Whole games only: each takes 10 records, so any other length means a game was cut in the
        // middle. An empty file passes too.
        EXPECT_EQ(bytes.size() % (10 * RECORD_BYTES), 0u);
        // Shows that the limit really struck; with all 200 records written the case would test
        // nothing.
        EXPECT_LT(bytes.size(), 200u * RECORD_BYTES);
        // The expected counts are taken from the file, because the unit of ulimit -f differs
        // between shells and with it the number of games that fit.
        const size_t records = bytes.size() / RECORD_BYTES, games = records / 10;
        const std::string summary = std::to_string(games) + " games read: " + std::to_string(games) + " converted";
        EXPECT_NE(said.find(summary), std::string::npos) << said;
        // The leading "; " pins the start of the number, so that 10 is not found inside 110.
        EXPECT_NE(said.find("; " + std::to_string(records) + " records written"), std::string::npos) << said;
        // Called for its checks alone: each record kept must still unpack.
        unpackAll(bytes);
    }
    std::remove(pgn.c_str());
    std::remove(out.c_str());
}

} // namespace
