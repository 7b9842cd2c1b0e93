#include "datagen/selfplay.h"

#include "datagen/nodesearch.h"
#include "datagen/records.h"
#include "movegen/generate.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "search/draw.h"
#include "search/threads.h"
#include "search/tt.h"

int playSelfPlayGame(uint64_t seed, const OpeningBook& book, const SelfPlaySettings& settings,
                     TrainingRecord* records) {
    static Position p; // a game's history is too large for a worker's stack to hold twice
    Random rng{seed};
    if (!makeOpening(rng, book, p)) return -1;
    markHashUsed();
    clearHashTable();
    clearSearchHistories(); // each game on its own: a seed replays its game alone

    int n = 0;
    int result = RESULT_DRAW;
    int winRun[2] = {0, 0}; // plies in a row with White's view at or beyond +WIN_SCORE, -WIN_SCORE
    int drawRun = 0;
    for (;;) {
        NodeSearchResult r;
        if (!searchByNodes(p, settings.softNodes, settings.hardNodes, r, true)) {
            // Checkmate or stalemate: the side to move has no move.
            if (r.checkers) result = p.sideToMove == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS;
            break;
        }
        records[n++] = makeRecord(p, r.score, r.checkers != 0, r.move);

        const int white = p.sideToMove == WHITE ? r.score : -r.score;
        winRun[0] = white >= WIN_SCORE ? winRun[0] + 1 : 0;
        winRun[1] = white <= -WIN_SCORE ? winRun[1] + 1 : 0;
        if (winRun[0] >= WIN_PLIES || winRun[1] >= WIN_PLIES) {
            result = winRun[0] >= WIN_PLIES ? RESULT_WHITE_WINS : RESULT_BLACK_WINS;
            break;
        }
        drawRun = gamePly(p) >= DRAW_FROM_PLY && white >= -DRAW_SCORE && white <= DRAW_SCORE ? drawRun + 1 : 0;
        if (drawRun >= DRAW_PLIES) break;

        makeMove(p, r.move, p.sideToMove);
        p.sideToMove ^= 1;
        const uint64_t key = fullKey(p, p.sideToMove);
        p.keyHistory[gamePly(p)] = key;
        // Mate and stalemate come before the draw rules; the next search finds them.
        MoveList legal;
        generateLegal(p, p.sideToMove, legal);
        if (legal.count == 0) continue;
        if (isDraw(p, key, 2) != NO_DRAW || gamePly(p) >= MAX_GAME_PLIES || n >= MAX_GAME_RECORDS) break;
    }
    for (int i = 0; i < n; i++) records[i].result = uint8_t(result);
    return n;
}
