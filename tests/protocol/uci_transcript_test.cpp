// Whole-program UCI sessions as a table: what is sent, what must come back. Search lines
// show as depth, score and line only; their counts and times vary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/uci_session.h"
#include "tablebase/tablebase.h"

namespace {

using Lines = std::vector<std::string>;

// Positions whose searches come out the same whatever the evaluation.
const char* const ONLY_MOVE = "k7/8/8/8/8/8/1r6/K7 w - - 0 1";         // a1b2, then a bare draw
// The bishop on c4 guards f7, so the king cannot take the queen there. The search rows ask for
// depth 20 or mate 1 and expect one info line, since the mate is already found at depth 1.
const char* const MATE_IN_ONE = "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"; // h5f7
// Black to move, in check from the rook on d8: f8 and h8 lie on its rank and the king's own pawns
// fill f7, g7 and h7. Perft counts 0 here, and a search answers depth 0 with "mate 0" and the null
// move 0000.
const char* const MATED = "3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1";
// Black to move and not in check, but the queen on g6 covers g7, g8 and h7. The expected score is
// therefore cp 0 where MATED has mate 0, again with 0000 as the move.
const char* const STALEMATE = "7k/8/6Q1/8/8/8/8/K7 b - - 0 1";
// Castling mates: king f1-g1, rook h1-f1. Under standard rules the H names nothing.
const char* const CASTLE_MATE_960 = "4rkr1/4p1p1/8/8/8/8/8/5K1R w H - 0 1";
// One castle, two spellings: e1g1 is accepted before CHESS960_ON and refused after it, when e1h1,
// the king's move onto its own rook, is accepted. The row sends all three and expects a single
// refusal.
const char* const SHORT_CASTLE = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
// Stays set for the rest of a session, so a row sends it ahead of the positions that need it.
const char* const CHESS960_ON = "setoption name UCI_Chess960 value true";

// Expected for a depth of 0, for -1 and for none at all. No "bestmove" follows it, unlike the two
// messages below.
const char* const PERFT_REFUSED = "info string go: perft needs a depth of 1 or more; nothing is counted";
// Comes after the complaint about the word that did not read, when nothing else in the "go" limits
// the search. "go depth x fast depth 1" does not bring it, because its second depth reads.
const char* const SHALLOW = "info string go: no limit left to wait for; the move comes from a depth 1 search";
// Paired with "bestmove 0000" in the rows, so that an interface waiting for a move still gets its
// one answer.
const char* const GO_REFUSED = "info string go: the last position was refused; no move until a position is accepted";

// Ends right after the FEN, so a caller can append " moves ..." to it.
std::string fen(const char* f) { return std::string("position fen ") + f; }

// Both knights go out and come home, so four plies restore the placement and the list can be made
// as long as wanted with legal moves. 896 plies are 224 full rounds and must be accepted; the
// 897th, g1f3 again, must be refused for the count alone. At five characters a move the text stays
// near 4500, well short of the 9000 blanks that the rows for overlong lines use.
std::string shuffleMoves(int plies) {
    static const char* const MOVES[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string s = "position startpos moves";
    for (int i = 0; i < plies; i++) s += std::string(" ") + MOVES[i % 4];
    return s;
}

// An aggregate, filled in member order by the table's braces; a row that leaves out the fourth
// member gets "readyok".
struct Case {
    const char* name;
    // Written one after another with no reading in between, so a row may send a new position while
    // an earlier search is still to be answered.
    Lines sent;
    // Includes the line that ends the reading, because readTo keeps it.
    Lines expected;
    // Matched as a prefix, and the first match ends the reading. A row with several searches must
    // name a line that only the last one gives: "bestmove a1b2" gets past the earlier "bestmove
    // 0000" answers. Any other value than "readyok" also means that no "isready" is sent.
    const char* until = "readyok"; // the last line; "isready" follows what is sent
};

} // namespace

TEST(UciTranscript, Table) {
    // UciEngine's constructor has already read the first handshake, so the row "uci again" asks a
    // second time and must get this same list, in this order.
    Lines identity = {
        "id name Zandorth 5.10.5",
        "id author the Zandorth developers",
        "option name Hash type spin default 128 min 1 max 65536",
        "option name Clear Hash type button",
        "option name Ponder type check default true",
        "option name OwnBook type check default true",
        "option name Book File type string default zanbook.pgn",
        "option name Move Overhead type spin default 10 min 0 max 5000",
        "option name Threads type spin default 1 min 1 max 256",
        "option name MultiPV type spin default 1 min 1 max 256",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 2000 min 1320 max 2250",
        "option name UCI_Chess960 type check default false",
        "option name Use NNUE type check default false",
        "option name EvalFile type string default <embedded>",
    };
    // The list depends on the build: four Syzygy options with tables, or one info line in their
    // place without them.
    if (TABLEBASES_BUILT_IN)
        identity.insert(identity.end(), {"option name SyzygyPath type string default <empty>",
                                         "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
                                         "option name Syzygy50MoveRule type check default true",
                                         "option name SyzygyProbeLimit type spin default 7 min 0 max 7"});
    else
        identity.push_back("info string no Syzygy options: this build has no endgame tables (it needs Fathom)");
    // Goes in after the branch above, since it has to be the last line, and before the table,
    // whose first row copies the list.
    identity.push_back("uciok");
    // The perft count can be checked by hand: after a1b2 the black king on a8 has 3 moves, and the
    // white king on b2 then has 8 each time, so 3 * 8 = 24. The string with the zero byte is given
    // its length, 5 + 1 + 7 = 13, because a plain literal would end at "xyzzy".
    const Case cases[] = {
        {"uci again", {"uci"}, identity, "uciok"},
        {"isready", {}, {"readyok"}},
        {"silent commands",
         {"debug on", "register later", "stop", "ponderhit", "", "   ", "ucinewgame", "setoption name Threads value 1",
          "setoption name Move Overhead value 30", "setoption name ponder value false", "setoption name Clear Hash",
          "setoption name OwnBook value true", "setoption name Hash value 16", "position startpos moves e2e4 e7e5",
          "position fen 8/8/8/8/8/8/8/K6k b - - 0 1"},
         {"readyok"}},
        {"unknown commands", {"foo bar", "xyzzy isready"}, {"info string unknown command: foo bar", "readyok"}},
        {"bad options",
         {"setoption name Hash value lots", "setoption Hash value 3", "setoption name Warp Drive value 9",
          "setoption name OwnBook value perhaps", "setoption name Threads", "setoption name Book File value /dev/null",
          "setoption name MultiPV value many"},
         {"info string Hash needs a number of MiB, not 'lots'", "info string setoption needs 'name'",
          "info string unknown option: Warp Drive", "info string OwnBook needs true, false, 1 or 0, not 'perhaps'",
          "info string Threads needs a number, not ''",
          "info string Book File: '/dev/null' is no plain file; the book stays zanbook.pgn",
          "info string MultiPV needs a number, not 'many'", "readyok"}},
        {"bad positions",
         {"position", "position middlegame", "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
          "position startpos moves e2e4 e2e4", "position startpos moves e2e4 0000", shuffleMoves(897)},
         {"info string position needs startpos or fen", "info string position needs startpos or fen",
          "info string position: illegal position 8/8/8/8/8/8/8/8 w - - 0 1",
          "info string position: illegal move e2e4", "info string position: illegal move 0000",
          "info string position: more moves than a game may hold (up to half-move 896)", "readyok"}},
        {"the longest list", {shuffleMoves(896)}, {"readyok"}},
        {"a zero byte is a blank", {std::string("xyzzy\0isready", 13)}, {"readyok"}},
        {"a line too long",
         {"position startpos moves" + std::string(9000, ' ') + "e2e4"},
         {"info string line too long, ignored", "readyok"}},
        // Cut short, the first would set 50 and the second load the path's beginning.
        {"settings too long",
         {"setoption name Move Overhead value 50" + std::string(9000, ' ') + "1",
          "setoption name EvalFile value /" + std::string(4200, 'a')},
         {"info string line too long, ignored", "info string setoption: the name or the value is too long", "readyok"}},
        // The interface means another board than the engine's: no move until a position is
        // accepted, and a "go" that would wait for "stop" answers at once too.
        {"no move after a refused position",
         {fen(ONLY_MOVE), "position fen 8/8/8/8/8/8/3p1k2/4RK2 b - - 0 1", "go depth 2", "go infinite",
          "position startpos moves e9e4", "go wtime 1000 btime 1000", "ucinewgame",
          "position fen r3k2r/+qppqN2Q1p/BPBPPPPP/V3Kard w - - 0 1", "go depth 1",
          "position startpos moves" + std::string(9000, ' ') + "e2e4", "go ponder", fen(ONLY_MOVE), "go depth 2"},
         {"info string position: illegal position 8/8/8/8/8/8/3p1k2/4RK2 b - - 0 1", GO_REFUSED, "bestmove 0000",
          GO_REFUSED, "bestmove 0000", "info string position: illegal move e9e4", GO_REFUSED, "bestmove 0000",
          "info string position: illegal position r3k2r/+qppqN2Q1p/BPBPPPPP/V3Kard w - - 0 1", GO_REFUSED,
          "bestmove 0000", "info string line too long, ignored", GO_REFUSED, "bestmove 0000",
          "info depth 1 score cp 0 pv a1b2", "info depth 2 score cp 0 pv a1b2", "bestmove a1b2"},
         "bestmove a1b2"},
        {"go depth",
         {fen(ONLY_MOVE), "go depth 3"},
         {"info depth 1 score cp 0 pv a1b2", "info depth 2 score cp 0 pv a1b2", "info depth 3 score cp 0 pv a1b2",
          "bestmove a1b2"},
         "bestmove"},
        {"a mate ends the deepening", {fen(MATE_IN_ONE), "go depth 20"}, {"info depth 1 score mate 1 pv h5f7", "bestmove h5f7"},
         "bestmove"},
        {"go mate", {fen(MATE_IN_ONE), "go mate 1"}, {"info depth 1 score mate 1 pv h5f7", "bestmove h5f7"}, "bestmove"},
        {"several lines, fewer moves", {"setoption name MultiPV value 3", fen(ONLY_MOVE), "go depth 2"},
         {"info depth 1 multipv 1 score cp 0 pv a1b2", "info depth 2 multipv 1 score cp 0 pv a1b2", "bestmove a1b2"},
         "bestmove"},
        {"go perft", {fen(ONLY_MOVE), "go perft 3"}, {"a1b2: 24", "", "Nodes searched: 24"}, "Nodes searched"},
        {"go perft, mated", {fen(MATED), "go perft 2"}, {"", "Nodes searched: 0"}, "Nodes searched"},
        {"mated", {fen(MATED), "go depth 5"}, {"info depth 0 score mate 0", "bestmove 0000"}, "bestmove"},
        {"stalemate", {fen(STALEMATE), "go wtime 1000 btime 1000"}, {"info depth 0 score cp 0", "bestmove 0000"},
         "bestmove"},
        {"Chess960 castle sent and received",
         {CHESS960_ON, fen(CASTLE_MATE_960), "go depth 3", fen(CASTLE_MATE_960) + " moves f1h1", "go perft 1"},
         {"info depth 1 score mate 1 pv f1h1", "bestmove f1h1", "", "Nodes searched: 0"},
         "Nodes searched"},
        {"Chess960 castling is the king taking its rook",
         {fen(SHORT_CASTLE) + " moves e1g1", CHESS960_ON, fen(SHORT_CASTLE) + " moves e1g1",
          fen(SHORT_CASTLE) + " moves e1h1"},
         {"info string position: illegal move e1g1", "readyok"}},
        {"Chess960 castling letters without their rook",
         {CHESS960_ON, "position fen 4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "go depth 1"},
         {"info string position: illegal position 4k3/8/8/8/8/8/8/R3K3 w K - 0 1", GO_REFUSED, "bestmove 0000"},
         "bestmove"},
        // A CR ends a line too, and CR LF is one line end.
        {"line ends", {"foo\rbar", "\r", "baz\r"},
         {"info string unknown command: foo", "info string unknown command: bar", "info string unknown command: baz",
          "readyok"}},
        // No count and no search: the "go" after them is answered alone.
        {"go perft without a depth",
         {fen(ONLY_MOVE), "go perft 0", "go perft -1", "go perft", "go depth 1"},
         {PERFT_REFUSED, PERFT_REFUSED, PERFT_REFUSED, "info depth 1 score cp 0 pv a1b2", "bestmove a1b2"},
         "bestmove"},
        {"a limit that does not read leaves none", {fen(ONLY_MOVE), "go nodes -1"},
         {"info string go: nodes needs a number", "info string go: unknown word -1", SHALLOW,
          "info depth 1 score cp 0 pv a1b2", "bestmove a1b2"},
         "bestmove"},
        {"a clock that does not read leaves none", {fen(ONLY_MOVE), "go wtime abc"},
         {"info string go: wtime needs a number", "info string go: unknown word abc", SHALLOW,
          "info depth 1 score cp 0 pv a1b2", "bestmove a1b2"},
         "bestmove"},
        {"a depth below 0 is none", {fen(ONLY_MOVE), "go depth -1"},
         {"info string go: depth needs a number of 0 or more", SHALLOW, "info depth 1 score cp 0 pv a1b2",
          "bestmove a1b2"},
         "bestmove"},
        {"go words that do not read",
         {fen(ONLY_MOVE), "go depth x fast depth 1"},
         {"info string go: depth needs a number", "info string go: unknown word x", "info string go: unknown word fast",
          "info depth 1 score cp 0 pv a1b2", "bestmove a1b2"},
         "bestmove"},
    };
    // A new process and folder for each row, so options, positions and a refused position do not
    // carry over and the rows can stand in any order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UciEngine e;
        // Leaves the whole test when the handshake fails; the EXPECT checks below let the
        // remaining rows run.
        ASSERT_TRUE(e.ready());
        for (const std::string& s : c.sent) e.send(s);
        // The std::string makes this a comparison of text; two const char* would compare
        // addresses.
        if (std::string(c.until) == "readyok") e.send("isready");
        Lines seen;
        // On a timeout the list ends in "<timed out>", so the comparison below fails and shows
        // what did arrive.
        for (const std::string& line : e.readTo(c.until)) {
            UciInfo info;
            // Only a full search line is shortened. "info depth 0 score mate 0" has no seldepth
            // and is compared as it came, and so is an info line whose format is wrong, which then
            // fails to match.
            seen.push_back(parseUciInfo(line, info) ? shortInfo(info) : line);
        }
        EXPECT_EQ(seen, c.expected);
        // quit() gives -1 when the engine has not ended within 5 seconds, so a hang fails here
        // too.
        EXPECT_EQ(e.quit(), 0);
        EXPECT_EQ(e.process().stderrText(), "");
    }
}
