// Whole-program sessions of the protocol shell: what is sent, what must come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/engine_process.h"
#include "tablebase/tablebase.h"

namespace {

using Lines = std::vector<std::string>;

// The settings dialog's rows with their current values, the defaults unless given; a build
// with endgame tables offers them too.
Lines features(const char* ownBook = "1", const char* overhead = "0") {
    Lines lines = {std::string("feature setboard=1 myname=\"Zandorth 5.10.5\" variants=\"normal,fischerandom\" colors=0 ping=1 draw=0 sigint=0 sigterm=0 smp=1 memory=1 nps=1 exclude=1") +
                       (TABLEBASES_BUILT_IN ? " egt=\"syzygy\"" : ""),
                   "feature option=\"Clear Hash -button\"",
                   std::string("feature option=\"OwnBook -check ") + ownBook + "\"",
                   "feature option=\"Book File -file zanbook.pgn\"",
                   std::string("feature option=\"Move Overhead -spin ") + overhead + " 0 5000\"",
                   "feature option=\"MultiPV -spin 1 1 256\"",
                   "feature option=\"UCI_LimitStrength -check 0\"",
                   "feature option=\"UCI_Elo -spin 2000 1320 2250\"",
                   "feature option=\"Use NNUE -check 0\"",
                   "feature option=\"EvalFile -file <embedded>\""};
    if (TABLEBASES_BUILT_IN)
        lines.insert(lines.end(), {"feature option=\"SyzygyProbeDepth -spin 1 1 100\"",
                                   "feature option=\"Syzygy50MoveRule -check 1\""});
    lines.push_back("feature done=1");
    return lines;
}
Lines join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const int READ_MS = 5000;

// Sends lines, then "ping 999", and returns everything printed before "pong 999".
Lines transcript(EngineProcess& e, const Lines& sent) {
    for (auto& s : sent) e.send(s);
    e.send("ping 999");
    Lines seen;
    if (!e.readUntil("pong 999", READ_MS, &seen)) seen.push_back("<no pong>");
    else seen.pop_back();
    return seen;
}

void expectQuitsCleanly(EngineProcess& e) {
    e.send("quit");
    int status = -1;
    ASSERT_TRUE(e.waitExit(status, READ_MS));
    EXPECT_EQ(status, 0);
}

struct Case {
    const char* name;
    Lines sent;
    Lines expected;
};

TEST(Shell, Transcripts) {
    const std::string longLine(254, 'x');
    const std::string hugeLine(100000, 'z');
    const Case cases[] = {
        {"feature line", {"protover 2"}, features()},
        {"ping", {"ping 12"}, {"pong 12"}},
        {"ping then protover", {"ping 1", "protover 2"}, join({"pong 1"}, features())},
        // Set through the dialog's command; a refused value leaves the setting as it was.
        {"dialog settings",
         {"option Move Overhead=50", "option OwnBook=0", "option Move Overhead=5001", "option UCI_Elo=1000",
          "option OwnBook=maybe", "option Move Overhead=", "option No Such Thing=1", "option Clear Hash",
          "protover 2"},
         join({"tellusererror Move Overhead needs a number of ms from 0 to 5000, not '5001'",
               "tellusererror UCI_Elo needs an Elo rating from 1320 to 2250, not '1000'",
               "tellusererror OwnBook needs true, false, 1 or 0, not 'maybe'",
               "tellusererror Move Overhead needs a number of ms, not ''",
               "tellusererror Unknown option: No Such Thing"},
              features("0", "50"))},
        {"ping chain", {"ping 1", "ping 2", "ping 3"}, {"pong 1", "pong 2", "pong 3"}},
        {"silent commands",
         {"xboard", "new", "easy", "hard", "post", "nopost", "random", "level 40 5 0", "st 5", "st 0.5",
          "sd 3", "time 1000", "otim 1000", "rating 2000 1900", "name someone", "computer",
          "accepted setboard", "rejected usermove", ".", "bk", "draw", "hint", "", "force",
          "result 1/2-1/2 {draw}", "exit", "undo", "remove", "?", "stop", "newgame", "undox"},
         {}},
        {"colour commands are unknown", {"white", "black"}, {"UNKNOWN COMMAND: white", "", "UNKNOWN COMMAND: black", ""}},
        {"illegal move goes to stderr only", {"e2e5"}, {}},
        {"castling with zeros", {"force", "e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "0-0", "Nf6", "d3", "0-0"}, {}},
        // The first 254 characters are the line; the rest, up to its line end, is dropped.
        {"a long line is one line", {longLine + "white"}, {"UNKNOWN COMMAND: " + longLine}},
        // With "sd 1" a move played or a "go" would show at once as a thinking line and a move.
        {"the tail of a long result line is no move", {"sd 1", "result 1-0 {" + std::string(242, 'x') + "e2e4 is not a move here}"}, {}},
        {"the tail of a long name line is no command", {"sd 1", "name " + std::string(249, 'y') + "go on"}, {}},
        {"a zero byte does not hide the cut", {"sd 1", std::string("result \0", 8) + std::string(246, 'x') + "e2e4"}, {}},
        {"a huge line is one line", {hugeLine}, {"UNKNOWN COMMAND: " + hugeLine.substr(0, 254)}},
        // 254 characters fit with their line end; at 255 the line is cut.
        {"253 characters", {longLine.substr(1)}, {"UNKNOWN COMMAND: " + longLine.substr(1), ""}},
        {"254 characters", {longLine}, {"UNKNOWN COMMAND: " + longLine, ""}},
        // Cut, the value would read as 50.
        {"a cut setting sets nothing",
         {"option Move Overhead=50" + std::string(231, ' ') + "1", "setboard " + std::string(250, 'k'), "protover 2"},
         join({"tellusererror Line too long (over 254 characters), ignored: option Move Overhead=50                 ...",
               "tellusererror Line too long (over 254 characters), ignored: setboard kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk..."},
              features())},
        {"refused setboard", {"setboard nonsense"}, {"tellusererror Illegal position"}},
        // A CR ends a line too; CR LF is one line end, with no empty line between.
        {"CR-only lines", {"xboard\rprotover 2\rping 7\rwhite\r"},
         join(features(), {"pong 7", "UNKNOWN COMMAND: white", ""})},
        {"CR LF", {"xboard\r", "\r", "ping 8\r", "black\r"},
         {"pong 8", "UNKNOWN COMMAND: black", ""}},
        // O-O mates here (king f1-g1, rook h1-f1), sent and received in both forms; after
        // "new" the rules are standard again and O-O is the king's step.
        {"Chess960 castles",
         {"nopost", "variant fischerandom", "setboard 4rkr1/4p1p1/8/8/8/8/8/5K1R w H - 0 1", "sd 3", "go", "new",
          "variant fischerandom", "setboard 4rkr1/4p1p1/8/8/8/8/8/5K1R w H - 0 1", "force", "O-O", "new",
          "variant fischerandom", "setboard 4rkr1/4p1p1/8/8/8/8/8/5K1R w H - 0 1", "force", "f1h1", "new",
          "setboard 4rkr1/4p1p1/8/8/8/8/8/5K1R w H - 0 1", "force", "O-O"},
         {"move O-O", "1-0 {White mates}", "1-0 {White mates}", "1-0 {White mates}"}},
        {"Chess960 refusals",
         {"variant fischerandom", "setboard 4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "variant normal",
          "setboard 4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "variant crazyhouse"},
         {"tellusererror Illegal position", "Error (unsupported variant): crazyhouse"}},
        // A refused bare FEN changes nothing: no analysis starts on the old position.
        // A command that holds a slash is no FEN line.
        {"refused bare FEN", {"8/8/8/8/8/8/8/8 w - - 0 1", "xboard", "egtpath syzygy /data/tb"},
         TABLEBASES_BUILT_IN
             ? Lines{"tellusererror Illegal position", "# Syzygy path: no folder '/data/tb'", "# Found 0 tablebases"}
             : Lines{"tellusererror Illegal position", "telluser this build has no tablebase support; no tables loaded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess e;
        ASSERT_TRUE(e.started());
        EXPECT_EQ(transcript(e, c.sent), c.expected);
        expectQuitsCleanly(e);
    }
}

TEST(Shell, IllegalMoveIsReportedOnStderrWithItsLineEnd) {
    EngineProcess e;
    EXPECT_EQ(transcript(e, {"force", "e2e5", "e2e4", "e2e4"}), Lines{});  // second e2e4: White's pawn is gone
    expectQuitsCleanly(e);
    EXPECT_EQ(e.stderrText(), "Illegal move: e2e5\n\nIllegal move: e2e4\n\n");
}

// perft stops when input is waiting, so each count is read before anything else is sent.
std::string perftOne(EngineProcess& e) {
    e.send("perft");
    std::string line;
    return e.readLine(line, READ_MS) ? line : "<none>";
}

TEST(Shell, PositionAfterPingIsSetUp) {
    EngineProcess e;
    EXPECT_EQ(transcript(e, {"sd 1", "ping 3", "setboard 8/8/8/8/8/8/8/K6k w - - 0 1"}), Lines{"pong 3"});
    EXPECT_EQ(perftOne(e), "Depth: 1 Nodes: 3 ");
    // A refused position keeps the previous one.
    EXPECT_EQ(transcript(e, {"setboard 8/8/8/8/8/8/8/K7 w - - 0 1"}), Lines{"tellusererror Illegal position"});
    EXPECT_EQ(perftOne(e), "Depth: 1 Nodes: 3 ");
    EXPECT_EQ(transcript(e, {"new", "sd 1"}), Lines{});  // "new" lifts the depth limit too
    EXPECT_EQ(perftOne(e), "Depth: 1 Nodes: 20 ");
    EXPECT_EQ(transcript(e, {"sd 0"}), Lines{});
    EXPECT_EQ(transcript(e, {"perft"}), Lines{});
    expectQuitsCleanly(e);
}

// The count at depth 2 tells the positions apart: start 400, after 1. e4 600, after 1. e4 e5 835.
std::string perftTwo(EngineProcess& e) {
    e.send("perft");
    Lines seen;
    return e.readUntil("Depth: 2 ", READ_MS, &seen, true) ? seen.back() : "<none>";
}

// A board field that describes no board is refused as an unplayable position is, and the
// position before it stays: perft still counts the bare kings' three moves.
TEST(Shell, MalformedBoardsAreRefused) {
    EngineProcess e;
    EXPECT_EQ(transcript(e, {"sd 1", "setboard 8/8/8/8/8/8/8/K6k w - - 0 1"}), Lines{});
    for (const char* board : {"r3k2r/+qppqN2Q1p/BPBPPPPP/V3Kard", "8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/K6k/8",
                              "8/8/8/8/8/8/8/K5k", "8/8/8/8/8/8/8/K7k", "8/8/8/8/8/8/8/K5xk", "8/8/8/8/8/8/8/K0k6",
                              "8/8/8/8/8/8/8/K9k"}) {
        SCOPED_TRACE(board);
        const std::string fen = std::string(board) + " w - - 0 1";
        EXPECT_EQ(transcript(e, {"setboard " + fen, fen}),
                  (Lines{"tellusererror Illegal position", "tellusererror Illegal position"}));
        EXPECT_EQ(perftOne(e), "Depth: 1 Nodes: 3 ");
    }
    expectQuitsCleanly(e);
}

TEST(Shell, BareFenAfterPingIsAnalysed) {
    EngineProcess e;
    e.send("sd 1");
    e.send("ping 4");
    e.send("8/8/8/8/8/8/8/K6k w - - 0 1");
    ASSERT_TRUE(e.readUntil("pong 4", READ_MS));
    e.send("exit");  // analysis off; the thinking output of the analysis is skipped below
    e.send("perft");
    Lines seen;
    ASSERT_TRUE(e.readUntil("Depth: 1 ", READ_MS, &seen, true));
    EXPECT_EQ(seen.back(), "Depth: 1 Nodes: 3 ");
    expectQuitsCleanly(e);
}

TEST(Shell, GameCommandsActOnTheBoard) {
    EngineProcess e;
    EXPECT_EQ(transcript(e, {"force", "sd 2", "e2e4", "e7e5"}), Lines{});
    EXPECT_EQ(perftTwo(e), "Depth: 2 Nodes: 835 ");
    EXPECT_EQ(transcript(e, {"undo"}), Lines{});
    EXPECT_EQ(perftTwo(e), "Depth: 2 Nodes: 600 ");
    EXPECT_EQ(transcript(e, {"e7e5", "remove"}), Lines{});
    EXPECT_EQ(perftTwo(e), "Depth: 2 Nodes: 400 ");
    EXPECT_EQ(transcript(e, {"undo", "remove"}), Lines{});  // nothing left to take back
    EXPECT_EQ(perftTwo(e), "Depth: 2 Nodes: 400 ");
    EXPECT_EQ(transcript(e, {"e2e4", "new"}), Lines{});
    EXPECT_EQ(perftTwo(e), "Depth: 2 Nodes: 400 ");
    expectQuitsCleanly(e);
}

const Lines PERFT_TO_5 = {"Depth: 1 Nodes: 20 ", "Depth: 2 Nodes: 400 ", "Depth: 3 Nodes: 8902 ",
                          "Depth: 4 Nodes: 197281 ", "Depth: 5 Nodes: 4865609 "};

TEST(Shell, PerftStopsOnlyWhenALineIsWaiting) {
    {
        SCOPED_TRACE("a line sent with it");
        EngineProcess e;
        EXPECT_EQ(transcript(e, {"sd 30", "perft"}), Lines{});  // the ping is already waiting
        expectQuitsCleanly(e);
    }
    {
        // Whether the input ends before the count starts or during it, the count goes on to
        // its end, and then the program ends.
        SCOPED_TRACE("the interface gone");
        EngineProcess e;
        EXPECT_EQ(transcript(e, {"sd 5"}), Lines{});
        e.send("perft");
        e.closeStdin();
        int status = -1;
        ASSERT_TRUE(e.waitExit(status, 20000));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(e.readAllStdout(200), PERFT_TO_5);
    }
}

TEST(Shell, EndOfInputEndsLikeQuit) {
    struct EofCase {
        const char* name;
        std::string bytes;
        Lines expected;
    };
    const EofCase cases[] = {
        {"after a command", "ping 1\n", {"pong 1"}},
        // The last line is answered as it would be with its line end.
        {"unterminated last line", "white", {"UNKNOWN COMMAND: white", ""}},
        {"a CR last", "ping 2\r", {"pong 2"}},
        {"CR-only lines", "ping 3\rwhite\rping 4", {"pong 3", "UNKNOWN COMMAND: white", "", "pong 4"}},
        {"ping waiting for its next line", "ping 5\n", {"pong 5"}},
        // The end of input is no waiting line: the counts run to their end.
        {"perft", "sd 5\nperft\n", PERFT_TO_5},
        {"divide", "sd 3\nforce\ne2e4\ndivide\n",
         {"a7a5 624", "a7a6 566", "b7b5 604", "b7b6 621", "c7c5 652", "c7c6 625", "d7d5 866",
          "d7d6 781", "e7e5 835", "e7e6 891", "f7f5 623", "f7f6 547", "g7g5 622", "g7g6 625",
          "h7h5 624", "h7h6 562", "b8a6 591", "b8c6 654", "g8f6 654", "g8h6 593"}},
    };
    for (const EofCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess e;
        EXPECT_EQ(transcript(e, {}), Lines{});  // started up
        e.sendRaw(c.bytes);
        e.closeStdin();
        int status = -1;
        ASSERT_TRUE(e.waitExit(status, 1000));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(e.readAllStdout(200), c.expected);
    }
}

TEST(Shell, PingThenQuitEnds) {
    EngineProcess e;
    e.send("ping 7");
    e.send("quit");
    std::string line;
    ASSERT_TRUE(e.readLine(line, READ_MS));
    EXPECT_EQ(line, "pong 7");
    int status = -1;
    ASSERT_TRUE(e.waitExit(status, READ_MS));
    EXPECT_EQ(status, 0);
}

TEST(Shell, CommandLine) {
    const Lines usage = {
        "Usage: zandorth                 the xboard protocol on stdin/stdout, or UCI when the",
        "                                first line is \"uci\"",
        "       zandorth -sd DEPTH \"FEN\" [THREADS]",
        "                                search the position to DEPTH, print the move",
        "       zandorth -sd DEPTH       the protocol loop as above, each search to DEPTH untimed",
        "       zandorth bench [DEPTH [THREADS [nnue [FILE]]]]",
        "                                the fixed-depth search benchmark; with nnue the",
        "                                network evaluates (FILE's, or the built-in one)",
        "       zandorth evalnet \"FEN\" [FILE]",
        "                                the network's score of the position in centipawns,",
        "                                for the side to move (FILE's network, or the built-in)",
        "       zandorth \"genfens N seed S book None|FILE\" [quit]",
        "                                print N balanced openings (info string genfens FEN)",
        "       zandorth datagen OUT [OPTIONS]",
        "                                append self-play training records to OUT; OPTIONS:",
        "                                --threads T, --games G or --positions P, --nodes K,",
        "                                --seed S, --book FILE, --net FILE|embedded",
        "       zandorth convert IN.pgn OUT",
        "                                append a training record to OUT for every move of IN",
        "                                with a score in its comment",
        "       zandorth --version       print the name and version",
        "       zandorth --help, -h      print this text",
        "Other arguments are ignored.",
    };
    struct ExitCase {
        const char* name;
        std::vector<std::string> args;
        Lines expected;
        int status;
    };
    const ExitCase exits[] = {
        {"-sd with a refused position", {"-sd", "3", "8/8/8/8/8/8/8/8 w - - 0 1"}, {"tellusererror Illegal position"}, 1},
        {"-sd with a malformed board", {"-sd", "2", "r3k2r/+qppqN2Q1p/BPBPPPPP/V3Kard"}, {"tellusererror Illegal position"}, 1},
        {"evalnet with a refused position", {"evalnet", "8/8/8/8/8/8/8/8 w - - 0 1"},
         {"evalnet: illegal position 8/8/8/8/8/8/8/8 w - - 0 1"}, 1},
        {"evalnet without a position", {"evalnet"}, {"evalnet: needs a position (FEN)"}, 1},
        {"--version", {"--version"}, {"Zandorth 5.10.5"}, 0},
        {"--version with more arguments", {"--version", "-sd", "3"}, {"Zandorth 5.10.5"}, 0},
        {"--help", {"--help"}, usage, 0},
        {"-h", {"-h"}, usage, 0},
    };
    for (const ExitCase& c : exits) {
        SCOPED_TRACE(c.name);
        EngineProcess e(c.args);
        EXPECT_EQ(e.readAllStdout(READ_MS), c.expected);
        int status = -1;
        ASSERT_TRUE(e.waitExit(status, READ_MS));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(e.stderrText(), "");
    }
    {
        // Every description of --help starts in one column, whatever form it describes.
        EngineProcess e({"--help"});
        for (const std::string& l : e.readAllStdout(READ_MS)) {
            const size_t gap = l.find("  ", 8);
            if (gap != std::string::npos) {
                EXPECT_EQ(l.find_first_not_of(' ', gap), 32u) << l;
            }
        }
        int status = -1;
        ASSERT_TRUE(e.waitExit(status, READ_MS));
    }
    // Interfaces pass arguments of their own; only the exact words above are options.
    for (const char* arg : {"xboard", "--helpme", "-hx", "-version", "genfensx", "datagens"}) {
        SCOPED_TRACE(arg);
        EngineProcess e({arg});
        EXPECT_EQ(transcript(e, {"protover 2"}), features());
        expectQuitsCleanly(e);
    }
    {
        SCOPED_TRACE("bench with a depth runs the benchmark and ends");
        EngineProcess e({"bench", "1"});
        Lines out = e.readAllStdout(30000);
        int status = -1;
        ASSERT_TRUE(e.waitExit(status, 30000));
        EXPECT_EQ(status, 0);
        ASSERT_FALSE(out.empty());
        EXPECT_NE(out.back().find(" nodes "), std::string::npos) << out.back();
    }
    {
        SCOPED_TRACE("-sd with a depth only runs the loop at that depth");
        EngineProcess e({"-sd", "2"});
        EXPECT_EQ(transcript(e, {"force"}), Lines{});
        e.send("perft");
        Lines seen;
        EXPECT_TRUE(e.readUntil("Depth: 2 Nodes: 400 ", READ_MS, &seen));
        EXPECT_EQ(seen.size(), 2u);
        expectQuitsCleanly(e);
    }
}

}  // namespace
