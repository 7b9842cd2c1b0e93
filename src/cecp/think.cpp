#include "cecp/think.h"

#include <cstdio>
#include <ctime>

#include "game/book.h"
#include "game/game.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "position/fen.h"
#include "position/notation.h"
#include "search/draw.h"
#include "search/multipv.h"
#include "search/root.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/threads.h"

namespace {

std::clock_t startClock; // processor time at the start of the search
uint32_t shownMs;        // the time the last thinking line showed, in ms

// The thinking lines of an iteration: a complete one, or one cut short unless the cut came
// from a command or from analysis (whose line would be incomplete).
bool printThinking(SearchThread& t, int d, int score, uint64_t) {
    shownMs = uint32_t(shownElapsedMs());
    if (!noPost && (t.stop == 0 || (t.stop > 0 && !analyzing))) {
        // Line 1 cut short shows as far as it got, as a single line does.
        const int n = rootLinesDone > 0 ? rootLinesDone : 1;
        for (int k = 0; k < n; k++) {
            const int s = rootLinesDone > 0 ? rootLines[k].score : score;
            const Move* line = rootLinesDone > 0 ? rootLines[k].moves : t.pv[0];
            if (line[0] == 0 || s <= -MATE) continue;
            printf("%2d %5d %6lu %9llu  ", d, shownScore(s), (unsigned long)((shownMs + 4) / 10),
                   (unsigned long long)totalNodes());
            printPvLine(line);
            printf("\n");
        }
    }
    return false;
}

} // namespace

uint64_t shownElapsedMs() {
    if (nodeRate <= 0) return elapsedMs();
    const std::clock_t used = std::clock() - startClock;
    return used > 0 ? uint64_t(used) * 1000 / CLOCKS_PER_SEC : 0;
}

ThinkResult think(int t) {
    uint64_t target, budget;
    allocateTime(t, target, budget);
    startClock = std::clock();
    SearchThread& main = mainThread;
    MoveList legal;
    const Bitboard rootCheckers = beginSearch(main, game, budget, legal);

    // Mated or stalemated: the result line is out already; there is nothing to play.
    if (legal.count == 0) {
        if (analyzing) return ThinkResult::WAIT;
        pondering = 0;
        if (ponderMove != 0) {
            takeBackMove();
            ponderMove = 0;
            return engineSide != game.sideToMove ? ThinkResult::WAIT : ThinkResult::GO_ON;
        }
        return ThinkResult::WAIT;
    }

    bool bookPlayed = false;
    if (game.bookActive) {
        Move m = bookMove(game.sideToMove, startTime);
        if (m != 0) {
            main.pv[0][0] = m;
            bookPlayed = true;
        }
    }

    if ((!bookPlayed || analyzing) && randomLevel != 0)
        randomLevel = analyzing ? 0 : int((zobrist[startTime % 4096] & 15) % 6);

    int score = 0;
    uint32_t shown = 0; // what the output shows
    const bool searched = !bookPlayed || analyzing;
    if (searched) {
        // Every root move left out by "exclude": nothing to analyse.
        if (beginRootLines(main, nullptr, 0, analyzing) == 0) return ThinkResult::WAIT;
        beginStrengthSearch(main, !analyzing);
        RootLimits limits;
        limits.lastDepth = maxDepth;
        limits.target = target;
        limits.clockTarget = moveTime == 0;
        limits.randomLevel = randomLevel;
        limits.iterationDone = printThinking;
        score = deepen(main, rootCheckers, limits);
        // The last thinking line describes the move a level plays, with its own score.
        const StrengthChoice choice = chooseStrengthMove(main, rootCheckers, iterationDepth);
        if (choice.depth > 0) {
            score = choice.score;
            shownMs = uint32_t(shownElapsedMs());
            if (!noPost) {
                printf("%2d %5d %6lu %9llu  ", choice.depth, shownScore(score), (unsigned long)((shownMs + 4) / 10),
                       (unsigned long long)totalNodes());
                printPvLine(main.pv[0]);
                printf("\n");
            }
        }
        main.rootMoveCount = 0;
        shown = shownMs;
        if (analyzing) return ThinkResult::WAIT;
        pondering = 0;
        if (main.stop <= SEARCH_STOP_CODES) {
            // The command acts on the real game: the predicted move goes first.
            if (ponderMove != 0) takeBackMove();
            ponderMove = 0;
            return ThinkResult::WAIT; // the loop handles the line again
        }
    } else {
        if (analyzing) return ThinkResult::WAIT;
        pondering = 0;
        score = 0;
    }

    if (ponderMove != 0) {
        takeBackMove();
        ponderMove = 0;
        return engineSide != game.sideToMove ? ThinkResult::WAIT : ThinkResult::GO_ON;
    }

    // pv[0][0] may be stale (no iteration, or a new position): never announce an illegal move.
    Move m = legalPvMove(game, main, game.sideToMove, 0);
    if (m == 0) {
        // Without any iteration (a book move that is no longer legal) there is nothing to
        // play. When the clock stopped the first iteration (a crowded position), any legal
        // move beats none, which would lose on time.
        if (!searched) return ThinkResult::WAIT;
        MoveList list;
        generateLegal(game, game.sideToMove, list);
        if (list.count == 0) return ThinkResult::WAIT;
        m = list.move[0];
    }
    char text[8];
    formatGameMove(m, text);
    printf("move %s\n", text);
    if (noPost != 1 && kibitzOn) {
        const uint64_t all = totalNodes(), quiet = totalQNodes();
        printf("kibitz W: %d Nodes: %llu QNodes: %llu Evals: %llu ms: %lu knps: %llu\n", shownScore(score),
               (unsigned long long)(all - quiet), (unsigned long long)quiet, (unsigned long long)main.evals,
               (unsigned long)shown, (unsigned long long)(all / (uint64_t(shown) + 1)));
    }
    return playMove(m) == GAME_ON ? ThinkResult::GO_ON : ThinkResult::WAIT;
}
