#include "cecp/mainloop.h"

#include <cstdio>
#include <cstring>

#include "game/book.h"
#include "cecp/commands.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "system/platform.h"
#include "game/settings.h"
#include "position/board.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "position/tables.h"
#include "cecp/searchinput.h"
#include "search/search.h"
#include "search/think.h"

void startup() {
    // Every reply must reach the interface at once; stdin is read through readLine only.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    startInput();
    initZobrist();
    buildTables();
    loadBook();
    searchInputHandler = readDuringSearch;
}

int handleMoveLine(char* line, int side) {
    int m = parseMove(line, side, 0);
    if (m == 0) {
        std::fprintf(stderr, "Illegal move: %s\n", line);
        return -1;
    }
    if (m == -1) {
        std::printf("UNKNOWN COMMAND: %s\n", line);
        return -1;
    }
    return playMove(m);
}

int mainLoop() {
    static char line[256];
    int code = -1;  // result of the last step; only "is it 0" carries into the next pass
    pendingLine[0] = 0;
    for (;;) {
        if (engineSide == sideToMove || analyzing)
            code = think(timeLeft);
        else if (code == 0 && ponderOn && engineSide != -1 && !pos.bookActive)
            code = startPonder();

        // After the engine's move the next pass ponders; after the ponder start it thinks.
        if (ponderOn && !pos.bookActive && engineSide != -1 && code == 0) continue;

        int side = sideToMove;
        if (pendingLine[0]) {
            std::memcpy(line, pendingLine, sizeof line);
            line[sizeof line - 1] = 0;
        } else if (!readLine(line, int(sizeof line))) {
            return 0;  // end of input: as "quit"
        }
        pendingLine[0] = 0;

        code = handleCommand(line, 1);
        if (code == CMD_NOT_COMMAND) code = handleMoveLine(line, side);

        switch (code) {
        case CMD_UNDO:
            if (gamePly() > 0) takeBack();
            break;
        case CMD_FORCE:
            pondering = 0;
            engineSide = -1;
            break;
        case CMD_EXIT:
            pondering = 0;
            analyzing = 0;
            break;
        case CMD_ANALYZE:
            pondering = 1;
            analyzing = 1;
            engineSide = -1;
            break;
        case CMD_REMOVE:
            if (gamePly() > 0) takeBack();
            if (gamePly() > 0) takeBack();
            break;
        case CMD_NEW:
            loadBook();
            break;
        case CMD_QUIT:
            return 0;
        default:
            break;
        }
    }
}
