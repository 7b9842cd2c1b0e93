#include "cecp/searchinput.h"

#include <cstring>

#include "cecp/commands.h"
#include "game/game.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "position/makemove.h"
#include "search/draw.h"
#include "search/search.h"
#include "system/lines.h"

namespace {

// Settings that came during a search for the engine's own move, in their order: they apply
// once the move is out, so that the search keeps the time it has spent. What came after
// them and stopped the search waits in pendingLine behind them.
constexpr int DEFERRED_LINES = 16;
char deferredLines[DEFERRED_LINES][sizeof pendingLine];
int deferredFirst, deferredCount;

bool deferLine(const char* line) {
    if (deferredCount == DEFERRED_LINES) return false;
    std::memcpy(deferredLines[(deferredFirst + deferredCount) % DEFERRED_LINES], line, sizeof pendingLine);
    ++deferredCount;
    return true;
}

int handleSearchLine() {
    if (!readInputLine(pendingLine, sizeof pendingLine)) {
        pendingLine[0] = 0;
        // End of input: a search for the engine's own move still ends normally and plays;
        // pondering and analysis have nobody left to serve.
        if (pondering || analyzing) return CMD_QUIT;
        return SEARCH_GO_ON;
    }
    // A ping is answered only once the settings before it have been made.
    if (deferredCount > 0 && std::strncmp(pendingLine, "ping", 4) == 0) {
        if (!deferLine(pendingLine)) return SEARCH_STOP_PLAY; // the line stays for the loop
        pendingLine[0] = 0;
        return SEARCH_GO_ON;
    }
    CommandCode c = handleCommand(pendingLine, 0);
    if (c == CMD_DEFER_SETTING && !pondering && !analyzing) {
        // With no room left the move is played at once, and the line waits for the loop.
        if (!deferLine(pendingLine)) return SEARCH_STOP_PLAY;
        pendingLine[0] = 0;
        return SEARCH_GO_ON;
    }
    if (c == CMD_DEFER_SETTING) c = CMD_DEFER;
    if (c == CMD_ANSWERED) {
        pendingLine[0] = 0;
        return SEARCH_GO_ON;
    }
    const int a = analyzing;
    if (a) {
        if (c < 0) return c;
        c = CMD_DONE;
    }
    if (ponderOn && c == CMD_DONE) {
        if (engineSide != game.sideToMove) pondering = a;
        pendingLine[0] = 0;
        return pondering ? SEARCH_GO_ON : SEARCH_STOP_PLAY;
    }
    pondering = a;
    if (c == CMD_DONE) {
        pendingLine[0] = 0;
        return pondering ? SEARCH_GO_ON : SEARCH_STOP_PLAY;
    }
    if (c == CMD_NOT_COMMAND) {
        // Thinking on its own move there is no prediction to compare with: the engine plays
        // its best move so far and the main loop takes the line.
        if (ponderMove == 0) return SEARCH_STOP_FOR_LINE;
        int m = parseMove(game, pendingLine, moveSide(ponderMove), ponderMove);
        if (m == 0 || m == -1) return SEARCH_STOP_FOR_LINE;
        pendingLine[0] = 0;
        ponderMove = 0;
        return timeLeft < 50 ? SEARCH_STOP_FOR_LINE : SEARCH_GO_ON;
    }
    static_assert(CMD_QUIT <= SEARCH_STOP_CODES);
    if (c <= CMD_QUIT) return int(c); // carried back to the main loop through think
    // "?": done with the move; the main loop would do nothing with it, and must not wait for it
    // before pondering.
    pendingLine[0] = 0;
    return SEARCH_STOP_PLAY;
}

} // namespace

bool takeDeferredLine(char* line) {
    if (deferredCount == 0) return false;
    std::memcpy(line, deferredLines[deferredFirst], sizeof pendingLine);
    deferredFirst = (deferredFirst + 1) % DEFERRED_LINES;
    --deferredCount;
    return true;
}

bool deferredLineWaiting() { return deferredCount > 0; }

int readDuringSearch() {
    const int stop = handleSearchLine();
    // The end of input can also be met while a line is handled (a "ping" looks for the line
    // after it), and the search would never hear from the input again: pondering and
    // analysis end here as well.
    if (stop == SEARCH_GO_ON && (pondering || analyzing) && inputOver()) return CMD_QUIT;
    return stop;
}

bool startPonder() {
    ponderMove = legalPvMove(game, mainThread, game.sideToMove, 0);
    if (ponderMove == 0) ponderMove = legalTableMove(game, game.sideToMove); // the line ended with our move
    if (ponderMove != 0) {
        pondering = 1;
        if (playMove(ponderMove) != GAME_ON) {
            takeBackMove();
            ponderMove = 0;
            pondering = 0;
        }
    }
    return pondering != 0;
}
