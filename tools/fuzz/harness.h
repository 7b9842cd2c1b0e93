#pragma once
// Shared start-up and consistency checks of the fuzz targets. A broken check aborts, so
// libFuzzer keeps the input that caused it.
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "game/game.h"
#include "eval/eval.h"
#include "game/book.h"
#include "game/settings.h"
#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "position/board.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "position/tables.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tt.h"
// samePosition, shared with the unit tests.
#include "position/board_support.h"

// The real standard error, kept before libFuzzer's -close_fd_mask hides the engine's.
inline int reportFd = 2;

[[noreturn]] inline void fail(const char* what) {
    dprintf(reportFd, "fuzz check failed: %s\n", what);
    std::abort();
}

#define CHECK(cond, what)          \
    do {                           \
        if (!(cond)) fail(what);   \
    } while (0)

// The program's start-up less the book file: protocol output goes nowhere, and standard
// input is a pipe that stays open, so that nothing is pending and nothing ever ends it. The
// protocol targets write their lines into it with feed.
inline int inputWriter = -1;

// Inputs are at most a few KiB: they fit the pipe, so writing never blocks.
inline void feed(const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n) {
        const ssize_t w = write(inputWriter, c, n);
        if (w <= 0) std::abort();
        c += w, n -= size_t(w);
    }
}

// Hang detection that a loaded machine does not set off. A wall-clock time-out cannot tell a
// hang from a process that gets a tenth of a core: the work an input does is counted instead,
// as the processor time of the thread that runs it. It hangs when that passes
// ZANDORTH_FUZZ_CPU_SECONDS (25 unless set), or when it gets next to no processor time for a
// minute: then it waits for something that never comes (a read on the open pipe, a helper
// that never stops), since even a starved thread is given some time in a minute.
inline clockid_t inputThreadClock;
inline std::atomic<bool> inInput{false};
inline std::atomic<int64_t> inputStartCpuMs{0};

inline int64_t clockMs(clockid_t c) {
    timespec t;
    clock_gettime(c, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

inline void watchInputs(int64_t cpuLimitMs) {
    constexpr int64_t IDLE_WINDOW_MS = 60000, IDLE_CPU_MS = 5;
    int64_t idleSinceWall = -1, idleSinceCpu = 0;
    for (;;) {
        sleep(1);
        if (!inInput.load()) {
            idleSinceWall = -1;
            continue;
        }
        const int64_t cpu = clockMs(inputThreadClock), wall = clockMs(CLOCK_MONOTONIC);
        if (cpu - inputStartCpuMs.load() > cpuLimitMs) {
            dprintf(reportFd, "fuzz check failed: hang: %lld ms of processor time on one input\n",
                    (long long)(cpu - inputStartCpuMs.load()));
            std::abort();
        }
        if (idleSinceWall < 0 || cpu - idleSinceCpu > IDLE_CPU_MS) {
            idleSinceWall = wall;
            idleSinceCpu = cpu;
        } else if (wall - idleSinceWall > IDLE_WINDOW_MS) {
            dprintf(reportFd, "fuzz check failed: hang: no progress for %lld s (blocked)\n",
                    (long long)((wall - idleSinceWall) / 1000));
            std::abort();
        }
    }
}

// Marks one input's run for the watchdog; one at the top of every LLVMFuzzerTestOneInput.
struct InputRun {
    InputRun() {
        inputStartCpuMs.store(clockMs(inputThreadClock));
        inInput.store(true);
    }
    ~InputRun() { inInput.store(false); }
};

inline void fuzzStartup() {
    reportFd = dup(2);
    if (reportFd < 0) reportFd = 2;
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    int fds[2];
    if (pipe(fds) != 0 || dup2(fds[0], 0) != 0) std::abort();
    close(fds[0]);
    inputWriter = fds[1];
    initZobrist();
    buildTables();
    if (pthread_getcpuclockid(pthread_self(), &inputThreadClock) != 0) std::abort();
    const char* limit = std::getenv("ZANDORTH_FUZZ_CPU_SECONDS");
    const int64_t seconds = limit && std::atoi(limit) > 0 ? std::atoi(limit) : 25;
    std::thread(watchInputs, seconds * 1000).detach();
}

// Every input starts from the same engine: what an earlier input set (clock, depth, node
// rate, random, pondering, threads, lines, the table's size and entries, the ordering
// tables and the line) would make its run depend on the inputs before it, and slower than it is alone.
struct Settings {
    int engineSide, timeLeft, maxDepth;
    uint8_t ponderOn, analyzing, noPost, kibitzOn;
    int pondering, moveTime, levelMoves, levelIncrement, nodeRate, randomLevel;
    Move ponderMove;
    char levelBase[16];
};
inline Settings startSettings;

inline Settings currentSettings() {
    Settings s{engineSide, timeLeft, maxDepth, ponderOn, analyzing, noPost, kibitzOn, pondering, moveTime,
               levelMoves, levelIncrement, nodeRate, randomLevel, ponderMove, {}};
    std::memcpy(s.levelBase, levelBase, sizeof levelBase);
    return s;
}

// Call once the target's own start-up is done: the state every input starts from.
inline void keepStartState() { startSettings = currentSettings(); }

inline void restoreStartState(int tableMb) {
    const Settings& s = startSettings;
    engineSide = s.engineSide, timeLeft = s.timeLeft, maxDepth = s.maxDepth;
    ponderOn = s.ponderOn, analyzing = s.analyzing, noPost = s.noPost, kibitzOn = s.kibitzOn;
    pondering = s.pondering, moveTime = s.moveTime, levelMoves = s.levelMoves, levelIncrement = s.levelIncrement;
    nodeRate = s.nodeRate, randomLevel = s.randomLevel, ponderMove = s.ponderMove;
    std::memcpy(levelBase, s.levelBase, sizeof levelBase);
    pendingLine[0] = 0;
    setSearchThreads(1);
    setMultiPv(1);
    if (hashTableMb() != tableMb && !resizeHashTable(tableMb)) std::abort();
    clearHashTable();
    clearOrdering(mainThread);
    std::memset(mainThread.pv, 0, sizeof mainThread.pv);
}

// Everything that make and unmake must give back.
struct GameState {
    Board p;
    int side, flags, counter;
};

inline GameState snapshot(const Position& p = game) { return {p, p.sideToMove, p.stateFlags, p.gameCounter}; }

inline bool sameState(const GameState& a, const GameState& b) {
    return samePosition(a.p, b.p) && a.side == b.side && a.flags == b.flags && a.counter == b.counter;
}

inline const int KINDS[6] = {PAWN, KNIGHT, KING, BISHOP, ROOK, QUEEN};

// The incremental fields of the board agree with the boards, and the state words fit their
// bit fields.
inline void checkBoard() {
    const Position& p = game;
    CHECK(p.occupied == (p.colourBoard[WHITE] | p.colourBoard[BLACK]), "occupied is not the union of the colours");
    CHECK((p.colourBoard[WHITE] & p.colourBoard[BLACK]) == 0, "a square of both colours");
    CHECK(p.pieceBoard[NO_PIECE] == 0 && p.pieceBoard[ENP] == 0, "pieces of code 0 or ENP");
    Bitboard all = 0;
    for (int k : KINDS) {
        CHECK((all & p.pieceBoard[k]) == 0, "a square holds two kinds");
        all |= p.pieceBoard[k];
    }
    CHECK(all == p.occupied, "kinds and colours disagree");
    uint64_t key = 0;
    int weight[2] = {0, 0}, material = 0;
    for (int c = 0; c < 2; ++c) {
        const Bitboard kings = p.pieceBoard[KING] & p.colourBoard[c];
        CHECK(std::popcount(kings) == 1, "a side without exactly one king");
        CHECK(std::countr_zero(kings) == p.kingSquare[c], "kingSquare off the king");
        for (int k : KINDS) {
            Bitboard b = p.pieceBoard[k] & p.colourBoard[c];
            while (b) {
                const int s = popLowest(b);
                key ^= zobrist[c << 9 | k << 6 | s];
                weight[c] += PIECE_WEIGHT[k];
                material += c == WHITE ? PIECE_VALUE[k] : -PIECE_VALUE[k];
            }
        }
    }
    CHECK(key == p.hashKey, "hashKey differs from the board");
    CHECK(weight[WHITE] == p.pieceWeight[WHITE] && weight[BLACK] == p.pieceWeight[BLACK], "pieceWeight");
    CHECK(material == p.materialScore, "materialScore");
    CHECK(game.sideToMove == WHITE || game.sideToMove == BLACK, "sideToMove");
    CHECK(game.stateFlags >= 0 && game.stateFlags < 1024, "stateFlags outside 10 bits");
    CHECK(game.gameCounter >= 0 && game.gameCounter < (1 << 17), "gameCounter outside 17 bits");
}

inline bool inList(const MoveList& l, Move m) {
    for (int i = 0; i < l.count; ++i)
        if (l.move[i] == m) return true;
    return false;
}

// One generated move, checked against the board before and after it is made.
inline void checkMove(Move m, int side) {
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m);
    const int promo = movePromotion(m), cap = moveCaptured(m), opp = side ^ 1;
    CHECK(m > 0 && (m >> MOVE_BITS) == 0 && (!moveIsCastle960(m) || game.chess960), "move word has stray bits");
    CHECK(moveSide(m) == side, "move of the wrong side");
    CHECK(from != to, "move to its own square");
    CHECK((game.colourBoard[side] & BIT[from]) && pieceOn(game, from) == piece, "no such piece on the from-square");
    // A Chess960 castle is the king's move onto its own rook.
    if (moveIsCastle960(m))
        CHECK(piece == KING && cap == 0 && promo == 0 && (game.colourBoard[side] & game.pieceBoard[ROOK] & BIT[to]),
              "a castle that is no king's move onto its rook");
    else
        CHECK((game.colourBoard[side] & BIT[to]) == 0, "move onto an own piece");
    if (cap == 0) {
        CHECK(moveIsCastle960(m) || (game.occupied & BIT[to]) == 0, "quiet move onto an occupied square");
    } else if (cap == ENP) {
        const int capSq = (from & 56) | (to & 7);
        CHECK(piece == PAWN && to == epSquare(game) && (game.occupied & BIT[to]) == 0, "bad en-passant capture");
        CHECK((game.colourBoard[opp] & game.pieceBoard[PAWN] & BIT[capSq]) != 0, "en passant takes no pawn");
    } else {
        CHECK(cap != KING, "king capture");
        CHECK((game.colourBoard[opp] & BIT[to]) && pieceOn(game, to) == cap, "captured piece is not there");
    }
    const bool lastRank = to < 8 || to >= 56;
    if (piece == PAWN && lastRank)
        CHECK(promo == KNIGHT || promo == BISHOP || promo == ROOK || promo == QUEEN, "pawn reaches the last rank unpromoted");
    else
        CHECK(promo == 0, "promotion of no pawn");

    int before[2][8] = {};
    for (int c = 0; c < 2; ++c)
        for (int k : KINDS) before[c][k] = std::popcount(game.pieceBoard[k] & game.colourBoard[c]);
    const GameState s = snapshot();
    makeMove(game, m, side);
    checkBoard();
    CHECK(!isAttacked(game, game.kingSquare[side], side), "move leaves the own king attacked");
    if (cap) before[opp][cap == ENP ? PAWN : cap]--;
    if (promo) before[side][PAWN]--, before[side][promo]++;
    for (int c = 0; c < 2; ++c)
        for (int k : KINDS)
            CHECK(std::popcount(game.pieceBoard[k] & game.colourBoard[c]) == before[c][k], "piece counts after a move");
    unmakeMove(game, m, side);
    CHECK(sameState(s, snapshot()), "unmakeMove does not restore the position");
}

// All legal moves of side, each checked, the list without duplicates.
inline void checkMoves(int side, MoveList& list) {
    generateLegal(game, side, list);
    CHECK(list.count >= 0 && list.count <= MAX_MOVES, "move count");
    for (int i = 0; i < list.count; ++i) {
        checkMove(list.move[i], side);
        for (int j = 0; j < i; ++j) CHECK(list.move[i] != list.move[j], "a move generated twice");
    }
}
