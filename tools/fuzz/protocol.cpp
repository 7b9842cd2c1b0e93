// Arbitrary bytes as protocol lines: the command interpreter, then the move parser and the
// game moves for lines that are no command, as the main loop does, less the thinking.
//
// Input: the first byte picks the starting position (low three bits), whether each line
// first meets the interpreter as during a search (bit 3), and whether the engine thinks
// when it is to move (bit 4: short searches, which read the lines that follow as input
// while thinking); the rest is the lines, written to
// a pipe on standard input and read back with the program's own line reader, so that a
// "ping" takes the next line as it does in the program. Every input starts from the same
// engine (restoreStartState); "memory" and "cores" are kept small, since a table of gigabytes
// or dozens of threads under the sanitizers would test the machine, not the engine, and
// "egtpath" is passed over: it reaches outside the process.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "game/game.h"
#include "harness.h"
#include "cecp/commands.h"
#include "game/gameend.h"
#include "cecp/mainloop.h"
#include "game/movetext.h"
#include "system/lines.h"
#include "game/options.h"
#include "search/search.h"
#include "search/strength.h"
#include "cecp/think.h"
#include "search/root.h"
#include "system/text.h"

namespace {

const char* const POSITIONS[8] = {
    nullptr, // the start position with the book below
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/8/4k3/8/8/3K4/8/6NR w - - 125 300",  // the fifty-move count near its field's end
    "4k2r/8/8/8/8/8/8/R3K3 b Qk - 0 512",    // the last ply the counter can hold
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", // mate in one
    "7k/8/6Q1/8/8/8/8/K7 w - - 0 1",         // stalemate in one
};

const char BOOK[] =
    "[Event \"a\"]\n[White \"Zandorth 5.10.5\"]\n[Black \"Other\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 1-0\n\n"
    "[White \"Other\"]\n[Black \"Zandorth 5.10.5\"]\n[Result \"1/2-1/2\"]\n\n"
    "1.e4 c5 2.Nf3 d6 3.d4 cxd4 4.Nxd4 Nf6 *\n\n"
    "[White \"Zandorth\"]\n[Black \"Other\"]\n[Result \"1-0\"]\n\n"
    "1. d4 d5 2. c4 e6 3. Nc3 Nf6 1-0\n";

void loadTestBook() {
    FILE* f = fmemopen(const_cast<char*>(BOOK), sizeof BOOK - 1, "r");
    loadBookFrom(f);
    if (f) std::fclose(f);
}

// The main loop's line buffer; a global so that the sanitizer guards its bounds.
char line[256];
char scratch[256];

// What the main loop does with a code.
bool act(CommandCode code) {
    switch (code) {
    case CMD_UNDO:
        if (gamePly(game) > 0) takeBackMove();
        break;
    case CMD_REMOVE:
        for (int i = 0; i < 2; ++i)
            if (gamePly(game) > 0) takeBackMove();
        break;
    case CMD_NEW: loadTestBook(); break;
    case CMD_QUIT: return false;
    case CMD_FORCE: pondering = 0, engineSide = -1; break;
    case CMD_EXIT: pondering = 0, analyzing = 0; break;
    case CMD_ANALYZE: pondering = 1, analyzing = 1, engineSide = -1; break;
    default: break;
    }
    return true;
}

void tryMoveText(int side) {
    MoveList list;
    generateLegal(game, side, list);
    std::memcpy(scratch, line, sizeof line);
    const int m = parseMove(game, scratch, side, 0);
    CHECK(m >= -1, "parseMove result below -1");
    CHECK(m <= 0 || inList(list, m), "parseMove gave a move that is not legal");
    if (list.count) {
        // The expected-move form never generates and answers expected, 0 or -1.
        const Move expected = list.move[unsigned(line[0]) % unsigned(list.count)];
        std::memcpy(scratch, line, sizeof line);
        const int e = parseMove(game, scratch, side, expected);
        CHECK(e == expected || e == 0 || e == -1, "parseMove with an expected move gave another move");
    }
    handleMoveLine(line, side);
}

// The engine to move with a live book plays from it, as think does first.
void bookReply(uint64_t t) {
    if (engineSide != game.sideToMove || !game.bookActive) return;
    const Move m = bookMove(game.sideToMove, t);
    if (!m) return;
    MoveList list;
    generateLegal(game, game.sideToMove, list);
    CHECK(inList(list, m), "bookMove gave an illegal move");
    playMove(m);
}

// The engine to move thinks, as the main loop lets it, on a short clock; the move it plays
// must be legal.
void thinkOnce() {
    if (timeLeft > 30) timeLeft = 30;
    moveTime = 0;
    levelIncrement = 0;
    MoveList list;
    generateLegal(game, game.sideToMove, list);
    const int ply = gamePly(game), setup = game.setupPly;
    think(timeLeft);
    if (game.setupPly == setup && gamePly(game) == ((ply + 1) & 1023) && ponderMove == 0) {
        const Move m = Move((game.undoStack[ply] >> 27) & 0x3fffff);
        CHECK(inList(list, m), "think played an illegal move");
    }
}

} // namespace

// The table the inputs start with, and the most "memory" may ask for.
constexpr int TABLE_MB = 4;
constexpr int MAX_THREADS = 4;

// A "memory" or "cores" line beyond those limits is dropped, and every "egtpath". The
// number is read where the interpreter reads it: one character after the word, whatever it is.
bool tooBig(const char* text) {
    if (std::strncmp(text, "egtpath", 7) == 0) return true;
    const size_t len = std::strlen(text);
    int n = 0;
    if (std::strncmp(text, "memory", 6) == 0) return parseInt(text + (len > 7 ? 7 : len), n) && n > TABLE_MB;
    if (std::strncmp(text, "cores", 5) == 0) return parseInt(text + (len > 6 ? 6 : len), n) && n > MAX_THREADS;
    return false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzStartup();
    if (!resizeHashTable(TABLE_MB)) std::abort();
    keepStartState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    InputRun run;
    const int start = data[0] & 7;
    const bool duringSearch = data[0] & 8;
    const bool thinking = data[0] & 16;

    restoreStartState(TABLE_MB);
    // The dialog's settings of the last input stay out of this one.
    engineOptions = EngineOptions{};
    strengthLimited = false;
    strengthElo = STRENGTH_ELO_DEFAULT;
    loadTestBook();
    if (POSITIONS[start]) CHECK(setupGame(POSITIONS[start], 1), "a fixed position refused");
    engineSide = -1;
    analyzing = 0;
    pondering = 0;
    ponderMove = 0;
    pendingLine[0] = 0;
    maxDepth = 2;
    mainThread.pv[0][0] = 0;

    // A closing line end and an empty line: a last "ping" then has its next line, as it has
    // from an interface. The writer stays open, so the input never meets its end.
    // A "memory" or "cores" line beyond the limits never reaches the pipe, wherever the
    // engine would read it (after a "ping", during a search).
    for (size_t at = 1; at < size;) {
        const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data + at, '\n', size - at));
        const size_t end = nl ? size_t(nl - data) + 1 : size;
        const size_t n = end - at < sizeof scratch - 1 ? end - at : sizeof scratch - 1;
        std::memcpy(scratch, data + at, n);
        scratch[n] = 0;
        if (!tooBig(scratch)) feed(data + at, end - at);
        at = end;
    }
    if (size < 2 || data[size - 1] != '\n') feed("\n", 1);
    feed("\n", 1);
    uint64_t t = 0;
    bool quit = false;
    int thinks = 0;
    for (;;) {
        // A line that a search read and left is handled before the next one, as in the program.
        if (pendingLine[0]) {
            std::memcpy(line, pendingLine, sizeof line);
            pendingLine[0] = 0;
        } else if (inputWaiting()) {
            readInputLine(line, int(sizeof line));
        } else {
            break;
        }
        if (quit) continue;
        // "sd" may ask for any depth; "perft" and "divide" would then run for ever.
        if (maxDepth > 2) maxDepth = 2;
        const int side = game.sideToMove;
        CommandCode code = handleCommand(line, duringSearch ? 0 : 1);
        CHECK(code >= CMD_DEFER_SETTING && code <= CMD_ANSWERED, "handleCommand code outside the table");
        if (duringSearch && (code == CMD_NOT_COMMAND || code <= CMD_QUIT)) {
            // The search leaves such a line to the main loop, which reads it afresh.
            if (maxDepth > 2) maxDepth = 2;
            code = handleCommand(line, 1);
            CHECK(code >= CMD_DEFER && code <= CMD_MOVE_NOW, "handleCommand code outside the table");
        }
        if (code == CMD_NOT_COMMAND) tryMoveText(side);
        checkBoard();
        if (!act(code)) {
            quit = true;
            continue;
        }
        checkBoard();
        if (!thinking) {
            bookReply(t++);
        } else if (engineSide == game.sideToMove && !analyzing && !pondering && thinks < 3) {
            ++thinks;
            thinkOnce();
            checkBoard();
        }
        checkBoard();
    }
    return 0;
}
