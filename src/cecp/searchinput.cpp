#include "cecp/searchinput.h"

#include "cecp/commands.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "system/platform.h"
#include "game/settings.h"
#include "position/makemove.h"
#include "search/draw.h"
#include "search/tt.h"

int readDuringSearch() {
    if (!readLine(pendingLine, sizeof pendingLine)) {
        pendingLine[0] = 0;
        // End of input: a search for the engine's own move still ends normally and plays;
        // pondering and analysis have nobody left to serve.
        if (pondering || analyzing) return CMD_QUIT;
        return 0;
    }
    int c = handleCommand(pendingLine, 0);
    const int a = analyzing;
    if (a) {
        if (c < 0) return c;
        c = CMD_DONE;
    }
    if (ponderOn && c == CMD_DONE) {
        if (engineSide != sideToMove) pondering = a;
        pendingLine[0] = 0;
        return pondering ? 0 : 1;
    }
    pondering = a;
    if (c == CMD_DONE) {
        pendingLine[0] = 0;
        return pondering ? 0 : 1;
    }
    if (c == CMD_NOT_COMMAND) {
        // Thinking on its own move there is no prediction to compare with: the engine plays
        // its best move so far and the main loop takes the line.
        if (ponderMove == 0) return -1;
        int m = parseMove(pendingLine, moveSide(ponderMove), ponderMove);
        if (m == 0 || m == -1) return -1;
        pendingLine[0] = 0;
        ponderMove = 0;
        return timeLeft < 50 ? -1 : 0;
    }
    if (c <= CMD_QUIT) return c;
    return 1; // "?": the line stays for the main loop, where it does nothing
}

int startPonder() {
    ponderMove = legalPvMove(sideToMove, 0);
    if (ponderMove != 0) {
        pondering = 1;
        if (playMove(ponderMove) != 0) {
            takeBack();
            ponderMove = 0;
            pondering = 0;
        }
    }
    return pondering ? 0 : -1;
}
