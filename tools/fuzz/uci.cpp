// Arbitrary bytes as UCI lines, handled as the UCI loop handles them, searches included.
//
// Input: the first byte picks the starting position (low two bits) and whether the book
// is on (bit 2); the rest is the lines, written to a pipe on standard input and read back
// with the UCI line reader, so that the lines after a "go" reach the running search as its
// input. Searches are kept short: every "go" is cut to depth 3, 20000 nodes and 20 ms, and
// a "stop" goes before each "go" and after the last line, so that an infinite or ponder
// search always meets one. Options that would reach outside the process (a book file,
// threads, the endgame tables) are passed over. Every input starts from the same engine: the
// settings, one thread, one line, an empty table of 4 MiB, and a new game (no line kept from
// an earlier search).
#include <cstdint>
#include <cstring>
#include <string>

#include "game/game.h"
#include "harness.h"
#include "game/options.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"
#include "system/platform.h"
#include "uci/go.h"
#include "uci/input.h"
#include "uci/loop.h"
#include "uci/options.h"
#include "uci/position.h"

namespace {

const char* const POSITIONS[4] = {
    "startpos",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", // mated
    "fen 4k2r/8/8/8/8/8/8/R3K3 b Qk - 0 500",    // near the end of the ply counter
};

const char BOOK[] =
    "[White \"Zandorth 5.10.5\"]\n[Black \"Other\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
    "[White \"Other\"]\n[Black \"Zandorth\"]\n[Result \"1/2-1/2\"]\n\n1.d4 d5 2.c4 e6 *\n";

bool containsWord(const char* line, const char* word) {
    const size_t n = std::strlen(word);
    for (const char* p = line; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && (p[i] | 32) == word[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

void clampClock(int& ms) {
    if (ms != NO_CLOCK && ms > 20) ms = 20;
}

char line[UCI_LINE_SIZE];
GoLimits limits;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzStartup();
    hashOptionMaxMb = 4;
    if (!resizeHashTable(4)) std::abort();
    setBookFile("");
    searchInputHandler = readDuringUciSearch;
    keepStartState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    InputRun run;
    engineOptions = EngineOptions{};
    strengthLimited = false;
    strengthElo = STRENGTH_ELO_DEFAULT;
    restoreStartState(4);
    newUciGame();
    if (data[0] & 4) {
        FILE* f = fmemopen(const_cast<char*>(BOOK), sizeof BOOK - 1, "r");
        loadBookFrom(f);
        if (f) std::fclose(f);
    } else {
        loadBookFrom(nullptr);
    }
    keepLoadedBook();
    CHECK(setUciPosition(POSITIONS[data[0] & 3]), "a fixed position refused");

    // The lines, each "go" after a "stop".
    const char* p = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = nl ? nl + 1 : end;
        const char* args;
        std::string text(p, size_t(lineEnd - p));
        if (findUciCommand(text.c_str(), &args) == UCI_GO) feed("stop\n", 5);
        feed(p, size_t(lineEnd - p));
        if (!nl) feed("\n", 1);
        p = lineEnd;
    }
    feed("stop\n", 5);

    bool quit = false;
    while (uciLineLeft() || inputPending()) {
        if (!nextUciLine(line)) break;
        if (quit) continue;
        const char* args;
        const UciCommand c = findUciCommand(line, &args);
        if (c == UCI_SETOPTION &&
            (containsWord(args, "book") || containsWord(args, "threads") || containsWord(args, "syzygy")))
            continue;
        if (c == UCI_GO && !answerGoWithoutPosition()) {
            parseGo(args, limits);
            if (limits.depth == 0 || limits.depth > 3) limits.depth = 3;
            if (limits.mate > 2) limits.mate = 2;
            if (limits.perft > 3) limits.perft = 3;
            if (limits.nodes == 0 || limits.nodes > 20000) limits.nodes = 20000;
            if (limits.moveTime > 20) limits.moveTime = 20;
            clampClock(limits.clock[WHITE]);
            clampClock(limits.clock[BLACK]);
            quit = !runGo(limits);
        } else if (c != UCI_GO) {
            quit = !handleUciLine(line);
        }
        checkBoard();
        CHECK(nodeLimit == 0 && mainThread.rootMoveCount == 0 && pondering == 0, "a search left its limits behind");
        CHECK(gamePly(game) <= lastListPly() || game.setupPly == gamePly(game), "a move list past the stacks");
    }
    return 0;
}
