/*
 * Introduces the engine, then takes one line at a time and hands it to the code that carries it
 * out, until a line or the end of input stops the loop. The search handlers and the saved book are
 * in place before the first line is read, since "go" searches inside the loop. A line that such a
 * search leaves behind comes back from nextUciLine as the next one to handle.
 */
#include "uci/loop.h"

#include <cstdio>
#include <cstring>

#include "game/version.h"
#include "search/search.h"
#include "system/text.h"
#include "uci/go.h"
#include "uci/input.h"
#include "uci/options.h"
#include "uci/position.h"

bool isUciCommand(const char* line) {
    const char* p = skipBlanks(line);
    // The prefix alone is not enough: "ucinewgame" also starts with "uci", but what follows is not
    // blank.
    return std::strncmp(p, "uci", 3) == 0 && *skipBlanks(p + 3) == 0;
}

void printUciIdentity() {
    std::fputs("id name " ZANDORTH_NAME "\nid author the Zandorth developers\n", stdout);
    printOptionLines();
    std::fputs("uciok\n", stdout);
}

bool handleUciLine(const char* line) {
    static GoLimits limits;
    const char* args;
    switch (findUciCommand(line, &args)) {
    case UCI_UCI: printUciIdentity(); break;
    case UCI_ISREADY: std::fputs("readyok\n", stdout); break;
    case UCI_SETOPTION: setOption(args); break;
    case UCI_NEWGAME: newUciGame(); break;
    case UCI_POSITION: setUciPosition(args); break;
    case UCI_GO:
        if (answerGoWithoutPosition()) break;
        parseGo(args, limits);
        return runGo(limits);
    case UCI_QUIT: return false;
    case UCI_UNKNOWN: std::printf("info string unknown command: %s\n", line); break;
    case UCI_BLANK:
    case UCI_DEBUG:
    case UCI_REGISTER:
    case UCI_STOP:      // no search to stop
    case UCI_PONDERHIT: // no ponder search
        break;
    }
    return true;
}

int uciLoop() {
    searchInputHandler = readDuringUciSearch;
    searchProgressHandler = reportGoProgress;
    keepLoadedBook();
    printUciIdentity();
    static char line[UCI_LINE_SIZE];
    while (nextUciLine(line))
        if (!handleUciLine(line)) return 0;
    return 0;
}
