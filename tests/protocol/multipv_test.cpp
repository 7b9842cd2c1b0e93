// Several lines at once (UCI MultiPV, CECP "option MultiPV=K"), the root moves an analysis
// leaves out (CECP "exclude"), and what a long UCI search says while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "protocol/legality.h"
#include "protocol/think_session.h"
#include "protocol/uci_session.h"

namespace {

const char* const MIDDLEGAMES[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/pp1nbppp/2p1pn2/3p4/2PP1B2/2N1PN2/PPQ2PPP/R3KB1R w KQ - 2 9",
};
// The knight takes the queen (best by far) or the rook (second by far); nothing else comes close.
const char* const FORK = "7k/8/3q4/6r1/4N3/8/8/K7 w - - 0 1";

// A UCI score as one number that orders as the scores do.
int uciValue(const std::string& score) {
    const int n = std::stoi(score.substr(score.find(' ') + 1));
    if (score.rfind("mate", 0) != 0) return n;
    return n > 0 ? 1000000 - n : -1000000 - n;
}

// A CECP score likewise (mates shown as 100000 + moves).
int cecpValue(int shown) {
    if (shown >= 100000) return 1000000 - (shown - 100000);
    if (shown <= -100000) return -1000000 + (-shown - 100000);
    return shown;
}

struct Line {
    int value;
    std::string move;
    int number; // UCI's multipv, 0 for none
};
// The lines of each depth, in the order printed.
using Depths = std::map<int, std::vector<Line>>;

// Each depth has lines lines, numbered 1.. in order (UCI's, when numbered), with different
// first moves and scores that never rise.
void expectLines(const Depths& depths, size_t lines) {
    ASSERT_FALSE(depths.empty());
    for (const auto& [depth, got] : depths) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        EXPECT_EQ(got.size(), lines);
        std::set<std::string> moves;
        for (size_t k = 0; k < got.size(); k++) {
            EXPECT_TRUE(got[k].number == 0 || got[k].number == int(k) + 1) << got[k].move;
            moves.insert(got[k].move);
            if (k > 0) {
                EXPECT_LE(got[k].value, got[k - 1].value) << "line " << k + 1;
            }
        }
        EXPECT_EQ(moves.size(), got.size());
    }
}

Depths uciDepths(const std::vector<UciInfo>& infos) {
    Depths d;
    for (const UciInfo& i : infos) {
        EXPECT_NE(i.multiPv, 0) << shortInfo(i);
        d[i.depth].push_back({uciValue(i.score), i.pv[0], i.multiPv});
    }
    return d;
}

// The UCI search of fen with these options; the info lines in infos.
std::string uciSearch(const std::vector<std::string>& options, const char* fen, const std::string& go,
                      std::vector<UciInfo>& infos) {
    UciEngine u;
    EXPECT_TRUE(u.ready());
    for (const std::string& o : options) u.send(o);
    u.send(std::string("position fen ") + fen);
    u.send(go);
    const std::string best = u.readBestMove(&infos, nullptr, 120000);
    EXPECT_EQ(u.quit(), 0);
    return best;
}

// CECP thinking lines of the search that starts next (at depth 1) up to its depth last:
// the lines of one depth come out together, so the rest of them are read after the first.
// With move, the lines up to the engine's move.
Depths cecpDepths(EngineProcess& e, int last, std::string* move = nullptr) {
    Depths d;
    std::vector<ThinkingLine> lines;
    if (move) {
        *move = readMove(e, 60000, &lines);
    } else {
        ThinkingLine t;
        bool started = false;
        while (readThinking(e, 60000, t)) {
            if (t.depth == 1 && (!started || lines.back().depth > 1)) {
                started = true;
                lines.clear(); // a search that starts again
            }
            if (!started) continue;
            lines.push_back(t);
            if (t.depth >= last) break;
        }
        e.send("ping 7");
        std::vector<std::string> rest;
        EXPECT_TRUE(e.readUntil("pong 7", 10000, &rest));
        for (const std::string& r : rest)
            if (parseThinkingLine(r, t)) lines.push_back(t);
    }
    for (const ThinkingLine& t : lines)
        if (t.depth <= last) d[t.depth].push_back({cecpValue(t.score), t.moves[0], 0});
    return d;
}

} // namespace

TEST(MultiPv, UciLinesAreDistinctOrderedAndTheFirstIsTheSingleLineSearch) {
    for (const char* fen : MIDDLEGAMES) {
        SCOPED_TRACE(fen);
        std::vector<UciInfo> single;
        const std::string best = uciSearch({}, fen, "go depth 10", single);
        for (int k : {3, 5}) {
            SCOPED_TRACE("MultiPV " + std::to_string(k));
            std::vector<UciInfo> infos;
            EXPECT_EQ(uciSearch({"setoption name MultiPV value " + std::to_string(k)}, fen, "go depth 10", infos), best);
            const Depths depths = uciDepths(infos);
            expectLines(depths, size_t(k));
            ASSERT_EQ(depths.size(), single.size());
            for (const UciInfo& s : single) {
                SCOPED_TRACE("depth " + std::to_string(s.depth));
                const Line& first = depths.at(s.depth)[0];
                EXPECT_EQ(first.move, s.pv[0]);
                EXPECT_EQ(first.value, uciValue(s.score));
            }
        }
    }
}

TEST(MultiPv, UciLinesWithFewMovesListedMovesThreadsAndOpenSearches) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* fen;
        const char* go;
        const char* end; // sent after a moment: "stop" or "ponderhit"; nullptr for none
        size_t lines;
        std::set<std::string> moves; // the only first moves allowed; empty: any legal move
    };
    const Case cases[] = {
        {"one legal move", {"setoption name MultiPV value 3"}, "k7/8/8/8/8/8/1r6/K7 w - - 0 1", "go depth 4", nullptr, 1,
         {"a1b2"}},
        {"searchmoves", {"setoption name MultiPV value 5"}, MIDDLEGAMES[1], "go depth 7 searchmoves a2a3 h2h3", nullptr, 2,
         {"a2a3", "h2h3"}},
        {"threads",
         {"setoption name Threads value 3", "setoption name MultiPV value 3"},
         MIDDLEGAMES[0], "go depth 9", nullptr, 3, {}},
        {"infinite", {"setoption name MultiPV value 2"}, MIDDLEGAMES[2], "go infinite", "stop", 2, {}},
        {"ponder", {"setoption name MultiPV value 4"}, MIDDLEGAMES[2], "go ponder wtime 1500 btime 1500", "ponderhit", 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UciEngine u;
        ASSERT_TRUE(u.ready());
        for (const std::string& o : c.options) u.send(o);
        u.send(std::string("position fen ") + c.fen);
        u.send(c.go);
        if (c.end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            u.send(c.end);
        }
        std::vector<UciInfo> infos;
        const std::string best = u.readBestMove(&infos, nullptr, 60000);
        ASSERT_FALSE(infos.empty());
        // The answer is line 1's move as last shown.
        const UciInfo* lastFirst = nullptr;
        for (const UciInfo& i : infos) {
            if (i.multiPv == 1) lastFirst = &i;
            EXPECT_TRUE(c.moves.empty() || c.moves.count(i.pv[0])) << shortInfo(i);
            EXPECT_TRUE(legalAfter(c.fen, {}, i.pv[0])) << shortInfo(i);
        }
        ASSERT_NE(lastFirst, nullptr);
        EXPECT_EQ(best, lastFirst->pv[0]);
        // A search cut short may end with fewer lines at its last depth.
        Depths depths = uciDepths(infos);
        if (c.end) depths.erase(std::prev(depths.end()));
        if (!c.end || !depths.empty()) expectLines(depths, c.lines);
        EXPECT_EQ(u.quit(), 0);
    }
}

TEST(MultiPv, CecpThinksSeveralLinesInAnalysisAndOnItsOwnMove) {
    struct Case { const char* name; std::vector<std::string> sent; int depth; size_t lines; bool plays; };
    const Case cases[] = {
        {"analysis", {"option MultiPV=3", "sd 7", "analyze"}, 7, 3, false},
        {"own move", {"option MultiPV=2", "post", "sd 6", "go"}, 6, 2, true},
        {"back to one", {"option MultiPV=4", "option MultiPV=1", "sd 6", "analyze"}, 6, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        e.send("xboard");
        e.send("force");
        e.send(std::string("setboard ") + MIDDLEGAMES[0]);
        for (const std::string& s : c.sent) e.send(s);
        std::string move;
        const Depths depths = cecpDepths(e, c.depth, c.plays ? &move : nullptr);
        expectLines(depths, c.lines);
        EXPECT_EQ(depths.rbegin()->first, c.depth);
        if (c.plays) {
            EXPECT_EQ(move, depths.rbegin()->second[0].move);
        }
        EXPECT_EQ(e.stderrText(), "");
    }
}

TEST(MultiPv, ExcludedMovesStayOutOfTheAnalysisUntilTheyAreIncludedOrThePositionChanges) {
    // Each step is sent while the analysis before it runs; it starts again with the new set.
    struct Step { std::vector<std::string> sent; const char* first; size_t lines; }; // first "*": any move
    const Step steps[] = {
        {{"analyze"}, "e4d6", 2},
        {{"exclude e4d6"}, "e4g5", 2}, // the next best comes first
        {{"include e4d6"}, "e4d6", 2},
        {{"exclude all", "include e4g5"}, "e4g5", 1}, // fewer moves than lines
        {{"include all"}, "e4d6", 2},
        {{"exclude Nxd6"}, "e4g5", 2},
        {{"e4c3"}, "*", 2}, // Black's analysis
        {{"undo"}, "e4d6", 2},  // back, and a new position: nothing left out
        {{"exclude e4d6"}, "e4g5", 2},
        {{std::string("setboard ") + FORK}, "e4d6", 2}, // a new position: nothing left out
        {{"exclude all"}, nullptr, 0},
    };
    ScratchDir dir;
    EngineProcess e({}, dir.path());
    ASSERT_TRUE(e.started());
    e.send("xboard");
    e.send("protover 2");
    e.send("force");
    e.send(std::string("setboard ") + FORK);
    e.send("option MultiPV=2");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sent.back());
        for (const std::string& line : s.sent) e.send(line);
        if (!s.first) {
            // Nothing left to search: the analysis stops and none starts again.
            e.send("ping 8");
            std::vector<std::string> seen;
            ASSERT_TRUE(e.readUntil("pong 8", 5000, &seen));
            for (const std::string& line : e.readAllStdout(700)) seen.push_back(line);
            ThinkingLine t;
            for (const std::string& line : seen) EXPECT_FALSE(parseThinkingLine(line, t) && t.depth == 1) << line;
            continue;
        }
        const Depths depths = cecpDepths(e, 6);
        ASSERT_EQ(depths.size(), 6u);
        for (const auto& [depth, lines] : depths) {
            SCOPED_TRACE(depth);
            EXPECT_EQ(lines.size(), s.lines);
            for (const Line& l : lines) {
                EXPECT_TRUE(s.sent.back().rfind("exclude", 0) != 0 || l.move != "e4d6");
                EXPECT_TRUE(s.lines != 1 || l.move == "e4g5");
            }
        }
        if (std::string(s.first) != "*") {
            EXPECT_EQ(depths.at(6)[0].move, s.first);
        }
    }
    EXPECT_EQ(e.stderrText(), "");
}

TEST(MultiPv, ALongUciSearchReportsItsRootMoveAndCountsEverySecond) {
    UciEngine u;
    ASSERT_TRUE(u.ready());
    u.send(std::string("position fen ") + MIDDLEGAMES[0]);
    u.send("go movetime 3000");
    std::vector<std::string> others;
    std::vector<UciInfo> infos;
    ASSERT_NE(u.readBestMove(&infos, nullptr, 20000, &others), "");
    static const std::regex currMove("info currmove ([a-h][1-8][a-h][1-8][nbrq]?) currmovenumber (\\d+)");
    static const std::regex counts("info depth \\d+ nodes \\d+ nps \\d+ time (\\d+) hashfull \\d+");
    int currMoves = 0;
    std::vector<unsigned long long> times;
    for (const UciInfo& i : infos) times.push_back(i.ms);
    for (const std::string& line : others) {
        std::smatch m;
        if (std::regex_match(line, m, currMove)) {
            currMoves++;
            EXPECT_TRUE(legalAfter(MIDDLEGAMES[0], {}, m[1])) << line;
            EXPECT_GE(std::stoi(m[2]), 1);
        } else if (std::regex_match(line, m, counts)) {
            EXPECT_GE(std::stoull(m[1]), 1000u) << line;
            times.push_back(std::stoull(m[1]));
        } else {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_GT(currMoves, 0);
    // The engine's own clock on each line: never a second and a half without news.
    std::sort(times.begin(), times.end());
    for (size_t i = 1; i < times.size(); i++) EXPECT_LE(times[i] - times[i - 1], 1500u) << times[i];
    EXPECT_EQ(u.quit(), 0);
}
