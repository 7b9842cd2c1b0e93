#include "cecp/mainloop.h"

#include <cstdio>
#include <cstring>

#include "eval/nnue.h"
#include "game/book.h"
#include "cecp/commands.h"
#include "game/gameend.h"
#include "game/movetext.h"
#include "system/lines.h"
#include "system/platform.h"
#include "game/settings.h"
#include "position/board.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "position/tables.h"
#include "cecp/searchinput.h"
#include "search/multipv.h"
#include "game/options.h"
#include "search/search.h"
#include "cecp/think.h"
#include "game/game.h"
#include "search/tt.h"

void startup() {
    // Every reply must reach the interface at once; stdin is read through readInputLine only.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    startInput();
    initZobrist();
    buildTables();
    loadBook();
    touchHashTable();
    char reason[256];
    if (!loadEmbeddedNetwork(reason, sizeof reason)) std::fprintf(stderr, "The built-in network is refused: %s\n", reason);
    searchInputHandler = readDuringSearch;
}

bool handleMoveLine(char* line, int side) {
    int m = parseMove(game, line, side, 0);
    if (m == 0) {
        std::fprintf(stderr, "Illegal move: %s\n", line);
        return false;
    }
    if (m == -1) {
        std::printf("UNKNOWN COMMAND: %s\n", line);
        return false;
    }
    return playMove(m) == GAME_ON;
}

int mainLoop(const char* firstLine) {
    static char line[256];
    // "new" takes the depth limit back to what the loop started with: unlimited, or the
    // depth of "-sd DEPTH".
    const int startDepth = maxDepth;
    // Whether the last step leaves the engine free to go on without a line: a move was played
    // and the game goes on, pondering started, or a command was done without a game change.
    bool goOn = false;
    std::snprintf(pendingLine, sizeof pendingLine, "%s", firstLine);
    for (;;) {
        // Once the input has ended nobody is left to serve: no search starts again (neither
        // pondering nor analysis would ever be stopped), and the program ends as on "quit".
        // A search that was running when the end came has finished by now, with its move.
        // A line read with the end (one that stopped the last search) is still handled first.
        // Settings held back during the engine's own search come before anything else.
        const bool ended = inputOver();
        if (!pendingLine[0] && !deferredLineWaiting() && ended) return 0;
        if (deferredLineWaiting()) {
        } else if (ended)
            goOn = false;
        else if (engineSide == game.sideToMove || analyzing)
            goOn = think(timeLeft - (engineOptions.cecpMoveOverheadMs + 9) / 10) == ThinkResult::GO_ON;
        else if (goOn && ponderOn && engineSide != -1 && !game.bookActive)
            goOn = !pendingLine[0] && startPonder(); // a line that stopped the search comes first

        // After the engine's move the next pass ponders; after the ponder start it thinks.
        if (ponderOn && !game.bookActive && engineSide != -1 && goOn && !deferredLineWaiting()) continue;

        int side = game.sideToMove;
        if (takeDeferredLine(line)) {
            line[sizeof line - 1] = 0;
            // Answered here: a ping in the command reader would read ahead of the held lines.
            if (std::strncmp(line, "ping", 4) == 0) {
                line[1] = 'o';
                std::printf("%s", line);
                continue;
            }
        } else if (pendingLine[0]) {
            std::memcpy(line, pendingLine, sizeof line);
            line[sizeof line - 1] = 0;
            pendingLine[0] = 0;
        } else if (!readInputLine(line, int(sizeof line))) {
            return 0;  // end of input: as "quit"
        }

        const int plyBefore = gamePly(game);
        const CommandCode code = handleCommand(line, 1);
        goOn = code == CMD_NOT_COMMAND ? handleMoveLine(line, side) : code == CMD_DONE;
        // The moves left out of the analysis belong to the position they were given in.
        if ((code == CMD_NOT_COMMAND && gamePly(game) != plyBefore) || code == CMD_UNDO || code == CMD_REMOVE ||
            code == CMD_NEW)
            clearExcludedRootMoves();

        switch (code) {
        case CMD_UNDO:
            if (gamePly(game) > 0) takeBackMove();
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
            if (gamePly(game) > 0) takeBackMove();
            if (gamePly(game) > 0) takeBackMove();
            break;
        case CMD_NEW:
            // A variant is announced after "new", for each game anew.
            gameChess960 = false;
            loadBook();
            applyOwnBook();
            maxDepth = startDepth;
            nodeRate = 0;
            break;
        case CMD_QUIT:
            return 0;
        default:
            break;
        }
    }
}
