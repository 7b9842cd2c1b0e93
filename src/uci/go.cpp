#include "uci/go.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "game/book.h"
#include "game/game.h"
#include "game/settings.h"
#include "movegen/generate.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "search/draw.h"
#include "movegen/perft.h"
#include "search/multipv.h"
#include "game/options.h"
#include "search/root.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"
#include "system/platform.h"
#include "tablebase/tablebase.h"
#include "system/text.h"
#include "uci/input.h"
#include "uci/position.h"

namespace {

// A clock so long that the time never ends the search: a "go" without a clock of its side.
constexpr int64_t ENDLESS_CENTISECONDS = 99999999;
// movestogo beyond this is the rest of the game anyway.
constexpr int MAX_MOVES_TO_GO = 1000;
// The deepening of a "go" without a depth, as in a CECP game.
constexpr int DEFAULT_DEPTH = 64;
// The depth of a "go" whose only limits did not read: an answer at once.
constexpr int MALFORMED_DEPTH = 1;

// A completed iteration: what the last info line says when a later one is cut short.
struct Iteration {
    int depth = 0;
    int selDepth = 0;
    int score = 0;
    Move line[MAX_PLY] = {};
};
Iteration lastDone;

// Digits as an unsigned count, saturating; false when there is no digit.
bool parseCount(const char* s, uint64_t& value) {
    s = skipBlanks(s);
    if (*s == '+') ++s;
    if (*s < '0' || *s > '9') return false;
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + uint64_t(*s - '0');
    value = v;
    return true;
}

bool isWord(const char* p, size_t n, const char* word) { return std::strlen(word) == n && std::strncmp(p, word, n) == 0; }

const char* const GO_WORDS[] = {"wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes",
                                "movetime", "mate", "infinite", "ponder", "searchmoves", "perft"};

bool isGoWord(const char* p, size_t n) {
    for (const char* w : GO_WORDS)
        if (isWord(p, n, w)) return true;
    return false;
}

bool inSearchMoves(const GoLimits& g, Move m) {
    for (int i = 0; i < g.searchMoveCount; i++)
        if (g.searchMoves[i] == m) return true;
    return false;
}

// Whether the search may play m: every move when no searchmoves were given.
bool listed(const GoLimits& g, Move m) { return g.searchMoveCount == 0 || inSearchMoves(g, m); }

// Thousandths of the table in use, from its first thousand entries. Helpers may be writing
// them: each key is read whole, as the search reads it.
int hashFull() {
    const uint64_t n = hashMask + 1 < 1000 ? hashMask + 1 : 1000;
    int used = 0;
    // The main table: the later lines of a multi-line search may be in the side table.
    HashEntry* table = const_cast<HashEntry*>(mainHashTable());
    for (uint64_t i = 0; i < n; i++) used += std::atomic_ref<uint64_t>(table[i].key).load(std::memory_order_relaxed) != 0;
    return int(uint64_t(used) * 1000 / n);
}

// The last info line's time, for the progress lines of a long search.
uint64_t lastInfoMs;

// multiPvIndex 0: a search of one line, which names none.
void printInfo(int depth, int selDepth, int score, const char* bound, uint64_t ms, const Move* line, int multiPvIndex = 0) {
    char buf[MAX_PLY * 6 + 256];
    int n = std::snprintf(buf, sizeof buf, "info depth %d seldepth %d", depth, selDepth);
    if (multiPvIndex > 0) n += std::snprintf(buf + n, sizeof buf - size_t(n), " multipv %d", multiPvIndex);
    const uint64_t count = totalNodes();
    if (score >= MATE_SHOWN_BOUND) n += std::snprintf(buf + n, sizeof buf - size_t(n), " score mate %d", (MATE - score + 1) / 2);
    else if (score <= -MATE_SHOWN_BOUND) n += std::snprintf(buf + n, sizeof buf - size_t(n), " score mate -%d", (MATE + score) / 2);
    else n += std::snprintf(buf + n, sizeof buf - size_t(n), " score cp %d", score);
    n += std::snprintf(buf + n, sizeof buf - size_t(n), "%s nodes %llu nps %llu time %llu hashfull %d", bound,
                       (unsigned long long)count, (unsigned long long)(count * 1000 / (ms ? ms : 1)),
                       (unsigned long long)ms, hashFull());
    if (tablebasePieces != 0)
        n += std::snprintf(buf + n, sizeof buf - size_t(n), " tbhits %llu",
                           (unsigned long long)tablebaseHits.load(std::memory_order_relaxed));
    if (line[0]) {
        n += std::snprintf(buf + n, sizeof buf - size_t(n), " pv");
        for (int i = 0; i < MAX_PLY && line[i]; i++) {
            buf[n++] = ' ';
            n += formatMove(line[i], buf + n);
        }
    }
    buf[n++] = '\n';
    std::fwrite(buf, 1, size_t(n), stdout);
    lastInfoMs = ms;
}

// The lines of an iteration, each with its number when there are several. The first lines
// of one cut short are shown when they finished.
void printLines(int depth, int selDepth, uint64_t ms) {
    for (int k = 0; k < rootLinesDone; k++) {
        const RootLine& l = rootLines[k];
        printInfo(depth, selDepth, l.score, l.bound == BOUND_LOWER ? " lowerbound" : "", ms, l.moves,
                  multiPv > 1 ? k + 1 : 0);
    }
}

// What a long search is doing, between its iterations: after the first second the root move
// whenever it changes (at most every CURRMOVE_MS), and the counts at least every second.
constexpr uint64_t QUIET_MS = 1000;
constexpr uint64_t CURRMOVE_MS = 250;
bool deepening;              // a "go" is in its iterations (iterationDepth is the one searched)
Move lastCurrMove;
uint64_t lastCurrMoveMs;

} // namespace

void reportGoProgress() {
    const uint64_t ms = getTime() - startTime;
    const int depth = deepening ? iterationDepth : 0;
    if (ms < QUIET_MS || depth == 0) return;
    if (rootMove != 0 && rootMove != lastCurrMove && ms - lastCurrMoveMs >= CURRMOVE_MS) {
        char text[64];
        int n = std::snprintf(text, sizeof text, "info currmove ");
        n += formatMove(rootMove, text + n);
        n += std::snprintf(text + n, sizeof text - size_t(n), " currmovenumber %d\n", rootMoveNumber + searchingLine);
        std::fwrite(text, 1, size_t(n), stdout);
        lastCurrMove = rootMove;
        lastCurrMoveMs = ms;
    }
    if (ms - lastInfoMs >= QUIET_MS) {
        const uint64_t count = totalNodes();
        std::printf("info depth %d nodes %llu nps %llu time %llu hashfull %d\n", depth, (unsigned long long)count,
                    (unsigned long long)(count * 1000 / ms), (unsigned long long)ms, hashFull());
        lastInfoMs = ms;
    }
}

namespace {

// "go perft N": each root move's count, then the sum, in the form match tools read. The
// count runs to its end: interfaces send their next commands without waiting for it.
void runPerft(int depth) {
    const int side = game.sideToMove;
    MoveList legal;
    generateLegal(game, side, legal);
    uint64_t sum = 0;
    for (int i = 0; i < legal.count; i++) {
        const Move m = legal.move[i];
        makeMove(game, m, side);
        const uint64_t c = depth > 1 ? perftWhole(game, side ^ 1, depth - 1) : 1;
        unmakeMove(game, m, side);
        char text[8];
        formatMove(m, text);
        std::printf("%s: %llu\n", text, (unsigned long long)c);
        sum += c;
    }
    std::printf("\nNodes searched: %llu\n", (unsigned long long)sum);
}

// Reads input until the answer may go: "stop" (or "ponderhit" for a ponder search whose
// deepening is over already), a new command, "quit" or the end of input.
void waitForTheAnswer() {
    uciSearch.waiting = true;
    while ((uciSearch.infinite || uciSearch.ponderPending) && !uciSearch.stopped && !uciSearch.quit)
        readDuringUciSearch();
}

// The move to play: the line's first when legal and listed, else the first listed move.
Move chosenMove(int side, const GoLimits& g, const MoveList& legal) {
    const Move m = legalPvMove(game, mainThread, side, 0);
    if (m != 0 && listed(g, m)) return m;
    for (int i = 0; i < legal.count; i++)
        if (listed(g, legal.move[i])) return legal.move[i];
    return legal.move[0];
}

// The reply to expect after best: the line's second move, or when the line ends with best,
// the table's move for the position after it; 0 when neither is a legal reply.
Move expectedReply(int side, Move best) {
    makeMove(game, best, side);
    Move r = mainThread.pv[0][0] == best ? legalPvMove(game, mainThread, side ^ 1, 1) : 0;
    if (r == 0) r = legalTableMove(game, side ^ 1);
    unmakeMove(game, best, side);
    return r;
}

void answer(Move best, Move reply) {
    char text[32];
    int n = std::snprintf(text, sizeof text, "bestmove ");
    if (best == 0) {
        n += std::snprintf(text + n, sizeof text - size_t(n), "0000");
    } else {
        n += formatMove(best, text + n);
        if (reply != 0) {
            n += std::snprintf(text + n, sizeof text - size_t(n), " ponder ");
            n += formatMove(reply, text + n);
        }
    }
    text[n++] = '\n';
    std::fwrite(text, 1, size_t(n), stdout);
}

// What ends "go mate n": a mate of at most n moves for the side to move once the
// iteration's depth covers its line, or its being mated whatever it does once the depth is
// twice the line and more: the longest defence needs the winner's shortest mate after each
// defence, and reductions hide those below that depth.
bool mateProven(int score, int depth, int n) {
    if (score >= MATE_SHOWN_BOUND) return depth >= MATE - score && (MATE - score + 1) / 2 <= n;
    return score <= -MATE_SHOWN_BOUND && depth >= 2 * (MATE + score) + 2;
}

// The "go" being searched.
const GoLimits* currentGo;

// After each iteration: a complete one is shown and kept; one cut short shows a new best
// move with its score as a bound, else the last complete iteration again with the final
// count. A command that ends the search shows nothing. A proven "go mate" ends the
// deepening, and its answer then goes without waiting for "stop".
bool showIteration(SearchThread& t, int d, int score, uint64_t ms) {
    const int lineNumber = multiPv > 1 ? 1 : 0;
    if (t.stop != 0) {
        if (t.stop <= SEARCH_STOP_CODES) return true;
        // Cut short: the lines that finished; else a new best move is shown with its score
        // as a bound; else the last complete iteration again, with the final count.
        if (rootLinesDone > 0)
            printLines(d, selectiveDepth(t, d), ms);
        else if (t.pv[0][0] != 0 && t.pv[0][0] != lastDone.line[0] && score > -MATE)
            printInfo(d, selectiveDepth(t, d), score, " lowerbound", ms, t.pv[0], lineNumber);
        else if (lastDone.depth > 0)
            printInfo(lastDone.depth, lastDone.selDepth, lastDone.score, "", ms, lastDone.line, lineNumber);
        return true;
    }
    lastDone.depth = d;
    lastDone.selDepth = selectiveDepth(t, d);
    lastDone.score = score;
    std::memcpy(lastDone.line, t.pv[0], sizeof lastDone.line);
    printLines(d, lastDone.selDepth, ms);
    const GoLimits& g = *currentGo;
    if (g.mate > 0 && !(nodeLimit != 0 && totalNodes() >= nodeLimit) && mateProven(score, d, g.mate)) {
        uciSearch.infinite = g.infinite;
        return true;
    }
    return false;
}

void endSearch() {
    nodeLimit = 0;
    mainThread.rootMoveCount = 0;
    pondering = 0;
}

} // namespace

void parseGo(const char* args, GoLimits& g) {
    g = GoLimits{};
    bool malformed = false;  // a number did not read: its limit counts as absent
    bool clockGiven = false; // a field of the clock read, of either side
    const char* p = skipBlanks(args);
    while (*p) {
        const char* word = p;
        while (*p && !isBlank(*p)) ++p;
        const size_t n = size_t(p - word);
        p = skipBlanks(p);
        // A word with a number. A number that does not read is not passed over: it may be
        // the next word.
        int* number = nullptr;
        bool clockField = true;
        if (isWord(word, n, "wtime")) number = &g.clock[WHITE];
        else if (isWord(word, n, "btime")) number = &g.clock[BLACK];
        else if (isWord(word, n, "winc")) number = &g.increment[WHITE];
        else if (isWord(word, n, "binc")) number = &g.increment[BLACK];
        else if (isWord(word, n, "movestogo")) number = &g.movesToGo;
        else {
            clockField = false;
            if (isWord(word, n, "depth")) number = &g.depth;
            else if (isWord(word, n, "movetime")) number = &g.moveTime;
            else if (isWord(word, n, "mate")) number = &g.mate;
        }
        if (isWord(word, n, "perft")) {
            // Without a depth to count there is nothing to do, and no search either.
            const bool read = parseInt(p, g.perft);
            if (read) while (*p && !isBlank(*p)) ++p;
            p = skipBlanks(p);
            if (!read || g.perft <= 0) {
                std::printf("info string go: perft needs a depth of 1 or more; nothing is counted\n");
                g.perft = -1;
            }
        } else if (number || isWord(word, n, "nodes")) {
            const bool read = number ? parseInt(p, *number) : parseCount(p, g.nodes);
            // Only a clock may be below 0: it is overdrawn.
            const bool negative = read && number && *number < 0 && number != &g.clock[WHITE] && number != &g.clock[BLACK];
            if (!read) std::printf("info string go: %.*s needs a number\n", int(n), word);
            else while (*p && !isBlank(*p)) ++p;
            if (negative) {
                std::printf("info string go: %.*s needs a number of 0 or more\n", int(n), word);
                *number = 0;
            }
            malformed = malformed || !read || negative;
            clockGiven = clockGiven || (clockField && read && !negative);
            p = skipBlanks(p);
        } else if (isWord(word, n, "infinite")) {
            g.infinite = true;
        } else if (isWord(word, n, "ponder")) {
            g.ponder = true;
        } else if (isWord(word, n, "searchmoves")) {
            // Moves up to the next word of "go".
            while (*p) {
                const char* m = p;
                while (*p && !isBlank(*p)) ++p;
                if (isGoWord(m, size_t(p - m))) {
                    p = m;
                    break;
                }
                char text[16];
                copyWord(m, text, sizeof text);
                const Move move = coordinateMove(game, text, game.sideToMove);
                if (move == 0) std::printf("info string go: searchmoves: %.*s is no legal move\n", int(p - m), m);
                else if (!inSearchMoves(g, move)) g.searchMoves[g.searchMoveCount++] = move;
                p = skipBlanks(p);
            }
        } else {
            std::printf("info string go: unknown word %.*s\n", int(n), word);
        }
    }
    if (g.depth > UCI_MAX_DEPTH) g.depth = UCI_MAX_DEPTH;
    if (g.mate > UCI_MAX_DEPTH) g.mate = UCI_MAX_DEPTH;
    if (g.movesToGo > MAX_MOVES_TO_GO) g.movesToGo = MAX_MOVES_TO_GO;
    // An interface that sends a clock waits for a move as a clock runs: without the time of
    // the side to move, that time is up.
    const int side = game.sideToMove;
    if (clockGiven && g.clock[side] == NO_CLOCK) g.clock[side] = 0;
    // A limit that did not read must not leave a search that only "stop" ends, which an
    // interface that meant a limit never sends.
    const bool limited = g.infinite || g.perft != 0 || g.clock[side] != NO_CLOCK || g.moveTime > 0 || g.depth > 0 ||
                         g.nodes > 0 || g.mate > 0;
    if (malformed && !limited) {
        g.depth = MALFORMED_DEPTH;
        std::printf("info string go: no limit left to wait for; the move comes from a depth %d search\n",
                    MALFORMED_DEPTH);
    }
}

bool runGo(const GoLimits& g) {
    if (g.perft != 0) {
        if (g.perft > 0) runPerft(g.perft);
        return true;
    }
    const int side = game.sideToMove;
    const int rootPly = gamePly(game);

    // The clock of the side to move, less the overhead, on the same allocation as a CECP game.
    uint64_t target = UCI_NO_LIMIT, budget = UCI_NO_LIMIT;
    if (g.clock[side] != NO_CLOCK || g.moveTime > 0) {
        const int64_t t = g.clock[side] != NO_CLOCK ? (int64_t(g.clock[side]) - engineOptions.moveOverheadMs) / 10
                                                    : ENDLESS_CENTISECONDS;
        // With L moves per control the allocation counts L - (moves played mod L) + 1 moves to
        // go; this L makes that movestogo + 1, the count a CECP game has with as many left.
        levelMoves = g.movesToGo > 0 ? g.movesToGo + rootPly / 2 : 0;
        levelIncrement = g.increment[side] > 0 ? g.increment[side] : 0;
        moveTime = g.moveTime > 0 ? g.moveTime : 0;
        allocateTime(t, target, budget);
    }
    const int depthLimit = g.depth > 0 ? g.depth : DEFAULT_DEPTH;
    // "go mate" alone searches until the mate is proven: if the deepening ends first, the
    // answer waits for "stop" as in "go infinite".
    const bool mateOnly = g.mate > 0 && g.depth == 0 && g.nodes == 0 && g.clock[side] == NO_CLOCK && g.moveTime == 0;

    uciSearch = UciSearchState{};
    uciSearch.infinite = g.infinite || mateOnly;
    uciSearch.ponderPending = g.ponder;
    pondering = g.infinite || g.ponder ? 1 : 0; // no clock until "ponderhit"
    nodeLimit = g.nodes;

    MoveList legal;
    const Bitboard rootCheckers = beginSearch(mainThread, game, budget, legal);
    if (legal.count == 0) {
        std::printf("info depth 0 score %s\n", rootCheckers ? "mate 0" : "cp 0");
        waitForTheAnswer();
        endSearch();
        if (uciSearch.quit) return false;
        answer(0, 0);
        return true;
    }

    if (engineOptions.ownBook && game.bookActive && !g.infinite && !g.ponder) {
        const Move m = bookMove(side, startTime);
        if (m != 0 && listed(g, m)) {
            endSearch();
            answer(m, expectedReply(side, m));
            return true;
        }
    }

    noteSearchRoot();
    lastDone = Iteration{};
    beginRootLines(mainThread, g.searchMoves, g.searchMoveCount, false);
    lastInfoMs = lastCurrMoveMs = 0;
    lastCurrMove = 0;
    beginStrengthSearch(mainThread, !g.infinite);
    RootLimits limits;
    limits.lastDepth = depthLimit;
    limits.target = target;
    limits.clockTarget = g.clock[side] != NO_CLOCK && g.moveTime == 0;
    limits.mateRule = g.mate == 0;
    limits.randomLevel = randomLevel;
    limits.iterationDone = showIteration;
    currentGo = &g;
    deepening = true;
    deepen(mainThread, rootCheckers, limits);
    deepening = false;
    // A level plays another move than the deepening's: its line, with the score its own search
    // gave it, is the last one shown and the one shown again after a ponder hit.
    const StrengthChoice choice = chooseStrengthMove(mainThread, rootCheckers, lastDone.depth + 1);
    if (choice.depth > 0) {
        lastDone.depth = choice.depth;
        lastDone.score = choice.score;
        std::memcpy(lastDone.line, mainThread.pv[0], sizeof lastDone.line);
        if (lastDone.selDepth < choice.depth) lastDone.selDepth = choice.depth;
        printInfo(lastDone.depth, lastDone.selDepth, lastDone.score, "", elapsedMs(), lastDone.line, multiPv > 1 ? 1 : 0);
    }

    // A ponder search that ended before its "ponderhit" (its depth, or a mate): interfaces set
    // aside what came while pondering, so the last line goes again with the answer.
    const bool endedPondering = uciSearch.ponderPending && !uciSearch.stopped;
    if (!uciSearch.quit) waitForTheAnswer();
    endSearch();
    if (uciSearch.quit) return false;
    if (endedPondering && !uciSearch.stopped && lastDone.depth > 0)
        printInfo(lastDone.depth, lastDone.selDepth, lastDone.score, "", elapsedMs(), lastDone.line, multiPv > 1 ? 1 : 0);
    const Move best = chosenMove(side, g, legal);
    answer(best, expectedReply(side, best));
    return true;
}
