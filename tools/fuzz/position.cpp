// FEN setup on arbitrary text, then move generation, perft, evaluation and a shallow search
// on whatever position results.
//
// Input: the FEN text up to the first line end; the byte after it, when there is one,
// picks the search depth (1..3). Every input starts from an empty table of 1 MiB and
// cleared ordering tables; the board is whatever the last accepted FEN left, which only a
// refused FEN meets (to check that it stays), and the setup overwrites it otherwise.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "game/game.h"
#include "eval/eval.h"
#include "harness.h"
#include "movegen/perft.h"
#include "search/search.h"
#include "cecp/think.h"
#include "search/root.h"
#include "search/ordering.h"
#include "system/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzStartup();
    if (!resizeHashTable(1)) std::abort();
    setupGame(START_FEN, 1);
    keepStartState();
    return 0;
}

namespace {

char fen[512];

void shallowSearch(int depth) {
    const GameState before = snapshot();
    const int side = game.sideToMove;
    mainThread.board = game;
    clearOrdering(mainThread);
    mainThread.pv[0][0] = 0;
    mainThread.stop = 0;
    mainThread.nodes = mainThread.qnodes = mainThread.evals = 0;
    pondering = 0;
    analyzing = 0;
    randomLevel = 0;
    // A crowded made-up position can make even a shallow search huge: the clock stops it,
    // as it does in a game.
    timeBudget = 300;
    startTime = getTime();
    const Bitboard checkers = attackersOf(game, game.kingSquare[side], side);
    for (int d = 1; d <= depth && mainThread.stop == 0; ++d) {
        const int score = search(mainThread, checkers, side, d, 0, -MATE, MATE, 0, 0);
        CHECK(sameState(before, snapshot(mainThread.board)), "search does not restore the position");
        if (mainThread.stop == 0) CHECK(score >= -MATE && score <= MATE, "search score outside the mate bounds");
    }
    if (mainThread.pv[0][0]) {
        MoveList list;
        generateLegal(game, side, list);
        CHECK(inList(list, mainThread.pv[0][0]), "search's best move is not legal");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputRun run;
    gameChess960 = false;
    restoreStartState(1);
    size_t n = 0;
    while (n < size && n < sizeof fen - 1 && data[n] != '\n') ++n;
    std::memcpy(fen, data, n);
    fen[n] = 0;
    const int depth = n + 1 < size ? 1 + data[n + 1] % 3 : 2;
    // The byte after the line also chooses the rules the FEN is read under.
    gameChess960 = n + 1 < size && (data[n + 1] & 4) != 0;

    const GameState old = snapshot();
    if (!setupGame(fen, 0)) {
        CHECK(sameState(old, snapshot()), "a refused FEN changed the position");
        return 0;
    }
    checkBoard();
    const int side = game.sideToMove;
    CHECK(!isAttacked(game, game.kingSquare[side ^ 1], side ^ 1), "side not to move is in check");

    MoveList list;
    checkMoves(side, list);

    // The three generators against the combined list.
    const Square k = game.kingSquare[side];
    const Bitboard checkers = attackersOf(game, k, side);
    const Bitboard pinned = pinnedPieces(game, k, side ^ 1);
    MoveList split;
    if (checkers) {
        generateEvasions(game, checkers, ~pinned, side, k, split);
    } else {
        generateCaptures(game, side, k, pinned, split);
        generateQuiets(game, side, k, pinned, split);
    }
    CHECK(split.count == list.count, "generators disagree on the number of moves");
    for (int i = 0; i < list.count; ++i) CHECK(inList(split, list.move[i]), "generators disagree on a move");

    // Perft to depth 2 against making each move and counting the replies.
    const GameState s = snapshot();
    CHECK(perft(game, side, 1, 0) == uint64_t(list.count), "perft 1 is not the move count");
    uint64_t leaves = 0;
    for (int i = 0; i < list.count; ++i) {
        makeMove(game, list.move[i], side);
        MoveList replies;
        generateLegal(game, side ^ 1, replies);
        leaves += uint64_t(replies.count);
        unmakeMove(game, list.move[i], side);
    }
    CHECK(perft(game, side, 2, 0) == leaves, "perft 2 disagrees with make and generate");
    CHECK(sameState(s, snapshot()), "perft does not restore the position");

    // One reply deeper, the moves of the first and last move's successors are checked too.
    if (list.count) {
        for (int i : {0, list.count - 1}) {
            makeMove(game, list.move[i], side);
            MoveList replies;
            checkMoves(side ^ 1, replies);
            unmakeMove(game, list.move[i], side);
        }
    }

    const int e = evaluate(game, side);
    // Beyond the mate bound only with more queens than a game can have; this catches garbage.
    CHECK(e > -100000 && e < 100000, "evaluation out of all proportion");
    CHECK(sameState(s, snapshot()), "evaluate changed the position");

    shallowSearch(depth);
    return 0;
}
