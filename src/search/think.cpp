#include "search/think.h"

#include <cstdio>
#include <ctime>

#include "eval/eval.h"
#include "game/book.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "system/platform.h"
#include "game/settings.h"
#include "movegen/generate.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/draw.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {
constexpr int64_t CLOCK_RESERVE_MS = 300;
} // namespace

void allocateTime(int64_t t, uint64_t& target, uint64_t& budget) {
    int64_t movesToGo = 32;
    if (levelMoves != 0) movesToGo = int64_t(levelMoves) - ((gamePly() / 2) % levelMoves) + 1;
    if (movesToGo < 1) movesToGo = 1;
    int64_t cap = 8 * t - 5 * movesToGo - 50;
    if (cap < 6) cap = 5;
    // A small clock keeps a reserve: every move also costs what the clock cannot see (the
    // interface, the pipes, a loaded machine's scheduling), and with a small increment that
    // can eat all of it. Of its last CLOCK_RESERVE_MS the engine plans to spend no more than
    // half its increment, down to a millisecond (the first iterations, which always run), so
    // that the clock settles where the overhead leaves it rather than running out. Clocks
    // from about 0.4 s up are left as they were.
    const int64_t spare = 10 * t - CLOCK_RESERVE_MS + levelIncrement / 2;
    if (spare < cap) cap = spare < 1 ? 1 : spare;
    // levelIncrement is in ms: half of it is the per-move share.
    int64_t aim = 6 * t / movesToGo + levelIncrement / 2;
    // A negative aim would be a huge unsigned number: it falls to the cap as well.
    if (aim < 0 || aim >= cap) aim = cap;
    target = uint64_t(aim);
    budget = uint64_t(cap < 5 * aim ? cap : 5 * aim);
    // An interface that sets a move time still flags the engine at its clock's end
    // (xboard sends "time 100" with "st 1"): the clock's cap holds here too. Not on a node
    // clock: there the move time is a node budget that interfaces set without a clock.
    if (moveTime > 0) target = budget = uint64_t(moveTime < cap || nodeRate > 0 ? moveTime : cap);
}

int iterationDepth;
int rootMovesTotal;

namespace {

std::clock_t startClock; // processor time at the start of the search

// Aspiration: from ASPIRATION_DEPTH on, an iteration starts with a window of
// ASPIRATION_WINDOW either side of the last score and widens the failing side by a step
// that starts at ASPIRATION_STEP and grows by two thirds each time; a bound past
// ASPIRATION_LIMIT opens to the mate bound.
constexpr int ASPIRATION_DEPTH = 7;
constexpr int ASPIRATION_WINDOW = 13;
constexpr int ASPIRATION_STEP = 18;
constexpr int ASPIRATION_LIMIT = 1960;

} // namespace

uint64_t shownElapsedMs() {
    if (nodeRate <= 0) return elapsedMs();
    const std::clock_t used = std::clock() - startClock;
    return used > 0 ? uint64_t(used) * 1000 / CLOCKS_PER_SEC : 0;
}

int shownScore(int score) {
    // Plies to moves, rounded up: MATE - score plies is a mate in (MATE - score + 1) / 2.
    if (score >= MATE_SHOWN_BOUND) return (2 * MATE_SHOWN_BASE + MATE + 1 - score) / 2;
    if (score <= -MATE_SHOWN_BOUND) return -((score + 2 * MATE_SHOWN_BASE + MATE) / 2);
    return score;
}

namespace {
// The last iteration's own score: with the tables' outcome shown in its place, the
// aspiration windows stay around what the search found.
THREAD_STATE constinit int lastSearchScore = 0;
} // namespace

int searchIteration(uint64_t rootCheckers, int d, int lastScore) {
    if (tablebaseRootResult >= 0) {
        if (d == 1) lastSearchScore = 0;
        lastScore = lastSearchScore;
    }
    int alpha = -MATE, beta = MATE;
    if (d >= ASPIRATION_DEPTH) {
        alpha = lastScore - ASPIRATION_WINDOW;
        beta = lastScore + ASPIRATION_WINDOW;
    }
    int delta = ASPIRATION_STEP;
    for (;;) {
        if (alpha < -ASPIRATION_LIMIT) alpha = -MATE;
        if (beta > ASPIRATION_LIMIT) beta = MATE;
        int score = search(rootCheckers, sideToMove, d, 0, alpha, beta, 0, 0);
        if (stopSearch != 0 || (alpha < score && score < beta)) {
            lastSearchScore = score;
            return tablebaseRootScore(score);
        }
        if (score >= beta) beta += delta;
        if (score <= alpha) {
            alpha -= delta;
            beta = (alpha + beta) / 2;
        }
        delta += 2 * delta / 3;
    }
}

ThinkResult think(int t) {
    uint64_t target, budget;
    allocateTime(t, target, budget);
    timeBudget = budget;
    startTime = getTime();
    startClock = std::clock();
    const Bitboard rootCheckers = resetForSearch();

    // Mated or stalemated: the result line is out already; there is nothing to play.
    {
        MoveList legal;
        generateLegal(sideToMove, legal);
        rootMovesTotal = legal.count;
        iterationDepth = 0;
        if (legal.count == 0) {
            if (analyzing) return ThinkResult::WAIT;
            pondering = 0;
            if (ponderMove != 0) {
                takeBack();
                ponderMove = 0;
                return engineSide != sideToMove ? ThinkResult::WAIT : ThinkResult::GO_ON;
            }
            return ThinkResult::WAIT;
        }
    }

    bool bookPlayed = false;
    if (pos.bookActive) {
        Move m = bookMove(sideToMove, startTime);
        if (m != 0) {
            pv[0][0] = m;
            bookPlayed = true;
        }
    }

    if ((!bookPlayed || analyzing) && randomLevel != 0)
        randomLevel = analyzing ? 0 : int((zobrist[startTime % 4096] & 15) % 6);

    int score = 0;
    uint32_t ms = 0;    // the engine's clock, which decides
    uint32_t shown = 0; // what the output shows
    const bool searched = !bookPlayed || analyzing;
    if (searched) {
        // Every root move left out by "exclude": nothing to analyse.
        if (beginRootLines(nullptr, 0, analyzing) == 0) return ThinkResult::WAIT;
        beginStrengthSearch(!analyzing);
        startHelpers();
        // At least one iteration whatever "sd" says: a "go" always gets a move.
        const int lastDepth = maxDepth > 1 ? maxDepth : 1;
        for (int d = 1; d <= lastDepth; d++) {
            iterationDepth = d;
            Move prevBest = pv[0][0];
            score = searchRootLines(rootCheckers, d, score);
            ms = uint32_t(elapsedMs());
            shown = uint32_t(shownElapsedMs());
            if (!noPost && (stopSearch == 0 || (stopSearch > 0 && !analyzing))) {
                // Line 1 cut short shows as far as it got, as a single line does.
                const int n = rootLinesDone > 0 ? rootLinesDone : 1;
                for (int k = 0; k < n; k++) {
                    const int s = rootLinesDone > 0 ? rootLines[k].score : score;
                    const Move* line = rootLinesDone > 0 ? rootLines[k].moves : pv[0];
                    if (line[0] == 0 || s <= -MATE) continue;
                    printf("%2d %5d %6lu %9llu  ", d, shownScore(s), (unsigned long)((shown + 4) / 10),
                           (unsigned long long)totalNodes());
                    printPvLine(line);
                    printf("\n");
                }
            }
            if (stopSearch != 0) break;
            if (!pondering) {
                if (d >= MATE - score) break;
                if (ms >= target && d > 1 && (pv[0][0] == prevBest || ms > 2 * target)) break;
            }
        }
        stopHelpers();
        chooseStrengthMove(rootCheckers, iterationDepth);
        rootMoveCount = 0;
        if (analyzing) return ThinkResult::WAIT;
        pondering = 0;
        if (stopSearch <= SEARCH_STOP_CODES) {
            // The command acts on the real game: the predicted move goes first.
            if (ponderMove != 0) takeBack();
            ponderMove = 0;
            return ThinkResult::WAIT; // the loop handles the line again
        }
    } else {
        if (analyzing) return ThinkResult::WAIT;
        pondering = 0;
        ms = shown = 0;
        score = 0;
    }

    if (ponderMove != 0) {
        takeBack();
        ponderMove = 0;
        return engineSide != sideToMove ? ThinkResult::WAIT : ThinkResult::GO_ON;
    }

    // pv[0][0] may be stale (no iteration, or a new position): never announce an illegal move.
    Move m = legalPvMove(sideToMove, 0);
    if (m == 0) {
        // Without any iteration (a book move that is no longer legal) there is nothing to
        // play. When the clock stopped the first iteration (a crowded position), any legal
        // move beats none, which would lose on time.
        if (!searched) return ThinkResult::WAIT;
        MoveList list;
        generateLegal(sideToMove, list);
        if (list.count == 0) return ThinkResult::WAIT;
        m = list.move[0];
    }
    char text[8];
    formatMove(m, text);
    printf("move %s\n", text);
    if (noPost != 1 && kibitzOn) {
        const uint64_t all = totalNodes(), quiet = totalQNodes();
        printf("kibitz W: %d Nodes: %llu QNodes: %llu Evals: %llu ms: %lu knps: %llu\n", shownScore(score),
               (unsigned long long)(all - quiet), (unsigned long long)quiet, (unsigned long long)evals,
               (unsigned long)shown, (unsigned long long)(all / (uint64_t(shown) + 1)));
    }
    return playMove(m) == GAME_ON ? ThinkResult::GO_ON : ThinkResult::WAIT;
}
