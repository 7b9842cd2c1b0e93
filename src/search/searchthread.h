#pragma once
// One search thread's state: everything its search writes. The search, the quiescence
// search and the move ordering take it as their first parameter; only the transposition
// table, the limits and the clock of the search (search/limits.h) and the thread pool are
// shared between the threads.
#include <bit>

#include "eval/eval.h"
#include "eval/nnue.h"
#include "position/board.h"
#include "search/limits.h"
#include "search/params.h"

inline constexpr int EVAL_CACHE_BITS = 14;
// Entries of each correction table; the tables hold a correction in 1/CORRECTION_GRAIN
// centipawns within +-CORRECTION_LIMIT.
inline constexpr int CORRECTION_BITS = 14;
inline constexpr int CORRECTION_GRAIN = 256;
inline constexpr int CORRECTION_LIMIT = 96 * CORRECTION_GRAIN;
// An earlier move's index in the continuation tables: its to-square, side and piece (bits
// 6-15 of the move word). The move being ordered is indexed without its side, which the
// earlier move's gives.
inline constexpr int pieceToIndex(Move m) { return (m >> 6) & 0x3FF; }
inline constexpr int pieceIndex(Move m) { return movePiece(m) << 6 | moveTo(m); }
inline constexpr int NO_PIECE_TO = -1; // the null move, or no move (above the root)
using ContinuationRow = int16_t[512];

struct SearchThread {
    Position board;            // the root, copied in at the start of a search; then the node being searched
    Move pv[MAX_PLY][MAX_PLY]; // row p: best line from ply p, columns p.., ended by 0
    int evalAtPly[GAME_PLIES]; // static estimate of the last node searched at each game ply
    Move killer[MAX_PLY];      // by search ply: the last quiet move that cut off there
    int history[65536];        // by the low 16 bits of a quiet move, within -512..512
    uint64_t nodes;            // full-width nodes searched
    uint64_t qnodes;           // quiescence nodes searched
    uint64_t evals;            // calls of searchEvaluate
    uint64_t evalCache[1 << EVAL_CACHE_BITS]; // White's evaluation of recent positions, see searchEvaluate
    int randomLevel;           // the random level in force, copied from the game's at the start
    Move rootMoves[MAX_MOVES]; // the only moves the root may search, when rootMoveCount > 0: the main
    int rootMoveCount;         // thread changes them from line to line, helpers copy them at the start
    int lastSearchScore;       // the last iteration's own score, which centres the next window when
                               // the endgame tables' outcome is shown in its place
    int stop;                  // a SearchStop value, or a protocol's own code (<= -2) handed back to its loop
    int index;                 // 0 for the main thread, which reads input and decides; i + 1 for helper i
    uint32_t polls;            // main thread only: clock reads so far, every eighth also reads input
    SearchLimits* limits = &protocolLimits; // main thread only: the limits of its search, set by beginSearch
    uint64_t rootNodes[64 * 64]; // main thread only: the nodes under each root move (by from and to) since the
                                 // search began, for the network's time use
    bool useNet;               // the network evaluates this search (set at the root)
    const SearchParams* prm = &DESIGNED_PARAMS; // the search's profile, chosen with useNet: DESIGNED_PARAMS or netParams
    int netTop;                // the entry of the node being searched; a null move pushes none
    uint64_t netKey;           // taken into the evaluation cache's key while the network evaluates
    NetEntry netStack[MAX_PLY + 2];
    // The network profile's tables; the designed search neither reads nor writes them.
    bool netTablesUsed;             // a search under the network's profile since they were last cleared
    int rootPly;                    // game ply of the root
    int pieceTo[MAX_PLY + 2];       // [p + 2]: pieceToIndex of the move made at search ply p, or NO_PIECE_TO
    int doubleExtensions[MAX_PLY + 2]; // by search ply: double extensions on the line down to it
    int quietScores[MAX_PLY][MAX_MOVES]; // by search ply: the quiet moves' values, with the list
    // [plies back - 1][earlier move's pieceToIndex][this move's]: quiet history by the move
    // one and two plies before, within -512..512 like history.
    int16_t continuation[2][1024][512];
    // By side to move, then a hash of the pawns, or of one colour's other pieces.
    int16_t pawnCorrection[2][1 << CORRECTION_BITS];
    int16_t nonPawnCorrection[2][2][1 << CORRECTION_BITS];
};

// The main thread's state. Between searches the protocols read its line (pv[0]) as the
// engine's expectation of the game.
extern SearchThread mainThread;

inline bool isHelper(const SearchThread& t) { return t.index != 0; }

// The network's hooks at make and take-back: nothing but a test when it is off.
inline void netPush(SearchThread& t, Move m, int side) {
    if (!t.useNet) return;
    NetEntry& e = t.netStack[++t.netTop];
    e.computed[WHITE] = e.computed[BLACK] = false;
    recordNetChange(e.change, m, side);
}
inline void netPop(SearchThread& t) {
    if (t.useNet) t.netTop--;
}
// Sets the network up for a search of t's board, the root: a refresh from scratch.
void beginNetSearch(SearchThread& t);

// The network's score of the node being searched from side's point of view: the entries
// above the last computed one are brought up in one pass, each from the one below. At a
// random level a small error of the position's own, up to twice the level, stands in for
// the designed evaluation's enlarged positional terms.
inline int netScore(SearchThread& t, int side) {
    netBringUp(t.netStack, t.netTop, t.board);
    const NetEntry& e = t.netStack[t.netTop];
    int score = netOutput(e.acc[side], e.acc[side ^ 1], std::popcount(t.board.occupied));
    if (t.randomLevel != 0) {
        const uint64_t mix = (t.board.hashKey ^ uint64_t(t.randomLevel)) * 0xD6E8FEB86659FD93ULL;
        score += int((mix >> 32) % uint64_t(4 * t.randomLevel + 1)) - 2 * t.randomLevel;
    }
    return score;
}

// Centipawns from side's point of view for the thread's board; counts evals. A quarter to a
// third of the calls in a search meet a position evaluated shortly before: the quiescence
// search's stand-pat right after its search node's own evaluation, and transpositions. A
// cache entry holds the key's upper 48 bits, apart from the bits that index it, and the
// score in the low 16 (the score fits, being clamped). The key takes in the random level.
// The designed evaluation caches White's score; the network's depends on the side to move
// and on the network, so its entries are the side's score under a key of their own (netKey:
// the side and the network loaded), which no search without the network can meet.
inline int searchEvaluate(SearchThread& t, int side) {
    t.evals++;
    uint64_t key = t.board.hashKey ^ uint64_t(t.randomLevel) * 0x9E3779B97F4A7C15ULL;
    if (t.useNet) key ^= t.netKey ^ (side == BLACK ? 0x5BD1E9955BD1E995ULL : 0);
    uint64_t& e = t.evalCache[key & ((1 << EVAL_CACHE_BITS) - 1)];
    int score;
    if (((e ^ key) & ~uint64_t(0xFFFF)) == 0) {
        score = int16_t(e & 0xFFFF);
    } else {
        score = t.useNet ? netScore(t, side) : evaluateWhite(t.board, t.randomLevel);
        e = (key & ~uint64_t(0xFFFF)) | uint16_t(score);
    }
    if (t.useNet) return score;
    return side == WHITE ? score : -score;
}
