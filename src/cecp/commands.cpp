#include "cecp/commands.h"

#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "system/text.h"
#include "system/lines.h"
#include "cecp/think.h"
#include "game/book.h"
#include "game/game.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "game/version.h"
#include "movegen/perft.h"
#include "position/board.h"
#include "position/fen.h"
#include "position/notation.h"
#include "search/draw.h"
#include "search/multipv.h"
#include "game/options.h"
#include "search/search.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"

// draw=0: the engine never accepts a draw, and an offer during its search would only cut
// the thinking short.
extern const char FEATURE_LINE[] =
    "feature setboard=1 myname=\"" ZANDORTH_NAME "\" variants=\"normal,fischerandom\" colors=0 ping=1 draw=0 sigint=0"
    " sigterm=0 smp=1 memory=1 nps=1 exclude=1"
#ifdef ZANDORTH_SYZYGY
    " egt=\"syzygy\""
#endif
    ;

namespace {

// The settings dialog's rows, each with its current value, then the end of the features.
void printFeatures() {
    std::printf("%s\n", FEATURE_LINE);
    for (int i = 0; i < ENGINE_OPTION_COUNT; i++) {
        const EngineOption& o = ENGINE_OPTIONS[i];
        if (!(o.scope & IN_CECP) || (o.tablebases && !TABLEBASES_BUILT_IN)) continue;
        switch (o.type) {
        case OPTION_CHECK: std::printf("feature option=\"%s -check %d\"\n", o.name, o.value()); break;
        case OPTION_SPIN: std::printf("feature option=\"%s -spin %d %d %d\"\n", o.name, o.value(), o.min, o.max); break;
        case OPTION_BUTTON: std::printf("feature option=\"%s -button\"\n", o.name); break;
        case OPTION_FILE: std::printf("feature option=\"%s -file %s\"\n", o.name, o.text()); break;
        }
    }
    std::printf("feature done=1\n");
}

void sayToUser(const char* text) { std::printf("tellusererror %s\n", text); }
// What a change brought goes to the interface's log, not to a popup.
void sayComment(const char* text) { std::printf("# %s\n", text); }

// "option NAME=VALUE" (a button without "=VALUE"), as the settings dialog sends it. Values
// out of range are refused, not clamped: the dialog never sends one, so it is a typing error.
void setOptionCommand(const char* args) {
    const char* name = skipBlanks(args);
    const char* end = name;
    while (*end && *end != '=' && *end != '\n' && *end != '\r') ++end;
    const char* value = *end == '=' ? end + 1 : end;
    while (end > name && isBlank(end[-1])) --end;
    char nameText[64], valueText[256];
    std::snprintf(nameText, sizeof nameText, "%.*s", int(end - name), name);
    value = skipBlanks(value);
    size_t n = std::strcspn(value, "\r\n");
    while (n > 0 && isBlank(value[n - 1])) --n;
    std::snprintf(valueText, sizeof valueText, "%.*s", int(n), value);
    const EngineOption* o = findOption(nameText, IN_CECP);
    if (!o) {
        std::printf("tellusererror Unknown option: %s\n", nameText);
        return;
    }
    setOptionValue(*o, valueText, false, {sayToUser, sayComment});
    applyOwnBook();
}

// Accepted words without an effect of their own, tried last, each compared over its own
// length (so "newgame" is "new").
const char COMMAND_WORDS[15][9] = {
    "xboard", ".", "bk", "draw", "hint", "computer", "accepted", "rejected",
    "quit", "new", "remove", "analyze", "exit", "force", "undo",
};
const CommandCode COMMAND_WORD_CODES[15] = {
    CMD_DONE, CMD_DONE, CMD_DONE, CMD_DONE, CMD_DONE, CMD_DONE, CMD_DONE, CMD_DONE,
    CMD_QUIT, CMD_NEW, CMD_REMOVE, CMD_ANALYZE, CMD_EXIT, CMD_FORCE, CMD_UNDO,
};

bool begins(const char* line, const char* word, size_t compared) { return std::strncmp(line, word, compared) == 0; }

// Every whole line keeps its line end; one without it was cut to the buffer, and a path or
// a position cut short must not be taken for the one that was sent.
bool refusedAsCut(const char* line) {
    const size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') return false;
    std::printf("tellusererror Line too long (over %d characters), ignored: %.40s...\n", int(sizeof pendingLine) - 2,
                line);
    return true;
}

// The argument at a fixed offset; a line shorter than that has an empty argument, never the
// stale bytes behind its terminator.
const char* argumentAt(const char* line, size_t offset) {
    size_t len = std::strlen(line);
    return line + (offset < len ? offset : len);
}

// The base-time token of "level": the next blank-separated word, cut to fit levelBase.
const char* readLevelBase(const char* p) {
    if (!*skipBlanks(p)) return nullptr;
    return copyWord(p, levelBase, sizeof levelBase);
}

// "%d %s <seconds>": each field is stored only when it and all before it were read. Negative
// moves per control and a negative increment read as 0 (the whole game, no increment).
void readLevel(const char* p) {
    p = skipBlanks(p);
    int moves;
    if (!parseInt(p, moves)) return;
    levelMoves = moves < 0 ? 0 : moves;
    if (*p == '-' || *p == '+') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (!(p = readLevelBase(p))) return;
    int increment;
    if (parseMillis(p, increment)) levelIncrement = increment < 0 ? 0 : increment;
}

// "Hint: MOVE" with the move the engine expects from the opponent: the predicted reply while
// it ponders, else, with the opponent to move, the reply its last search expected (what it
// would ponder on). Nothing when it has none. Moves are generated only outside a search,
// whose board is somewhere in its tree.
void printHint(int outsideSearch) {
    Move m = 0;
    if (pondering && !analyzing) m = ponderMove;
    else if (outsideSearch && !analyzing && engineSide != -1 && engineSide != game.sideToMove && !game.bookActive)
        m = legalPvMove(game, mainThread, game.sideToMove, 0);
    if (m == 0) return;
    char text[8];
    formatGameMove(m, text);
    std::printf("Hint: %s\n", text);
}

// The analysis status line: elapsed centiseconds (rounded as in the thinking lines), nodes,
// the iteration, the root moves still to search and in all, and the root move being searched.
void printStatus() {
    const int left = rootMovesTotal > rootMoveNumber ? rootMovesTotal - rootMoveNumber : 0;
    char text[8] = "";
    if (rootMove != 0 && rootMovesTotal > 0) formatGameMove(rootMove, text);
    std::printf("stat01: %llu %llu %d %d %d%s%s\n", (unsigned long long)((shownElapsedMs() + 4) / 10),
                (unsigned long long)totalNodes(), iterationDepth, left, rootMovesTotal, text[0] ? " " : "", text);
}

// Rows from "time" on; the line after a "ping" starts here.
CommandCode handleAfterPing(char* line, int outsideSearch) {
    if (begins(line, "time", 4)) {
        parseInt(argumentAt(line, 5), timeLeft);
        // The running search's hard limit follows the clock at once.
        uint64_t limit = uint32_t(9u * unsigned(timeLeft));
        if (timeBudget > limit) timeBudget = limit;
        return CMD_DONE;
    }
    if (begins(line, "otim", 4)) return CMD_DONE;
    if (begins(line, "go", 2)) {
        // While pondering the predicted reply is on the board: the engine is the side not to move there.
        engineSide = game.sideToMove ^ (pondering ? 1 : 0);
        return CMD_DONE;
    }
    if (begins(line, "setboard", 8)) {
        if (!outsideSearch) return CMD_DEFER;
        if (refusedAsCut(line)) return CMD_DONE;
        setupFromCommand(argumentAt(line, 9));
        return CMD_DONE;
    }
    if (begins(line, "variant", 7)) {
        // Sent after "new", before the game's first move or set-up: the game so far is the
        // start position under the variant's rules until a setboard comes.
        if (!outsideSearch) return CMD_DEFER;
        char name[32];
        copyWord(argumentAt(line, 8), name, sizeof name);
        const bool fischer = std::strcmp(name, "fischerandom") == 0;
        if (!fischer && std::strcmp(name, "normal") != 0) {
            std::printf("Error (unsupported variant): %s\n", name);
            return CMD_DONE;
        }
        if (fischer != gameChess960) {
            gameChess960 = fischer;
            setupGame(START_FEN, 1);
            if (fischer) game.bookActive = 0;
            else loadBook();
            applyOwnBook();
            clearExcludedRootMoves();
        }
        return CMD_DONE;
    }
    if (begins(line, "easy", 4)) {
        ponderOn = 0;
        return CMD_DONE;
    }
    if (begins(line, "hard", 4)) {
        ponderOn = 1;
        return CMD_DONE;
    }
    if (begins(line, "sd", 2)) {
        parseInt(argumentAt(line, 3), maxDepth);
        return CMD_DONE;
    }
    if (begins(line, "nps", 3)) {
        // The engine's clock counts nodes, this many to the second; 0 or less: the wall clock.
        int rate;
        if (parseInt(argumentAt(line, 4), rate)) nodeRate = rate > 0 ? rate : 0;
        return CMD_DONE;
    }
    if (begins(line, "level", 4)) {
        // A clock control replaces the fixed time per move; "st" after it overrides it again.
        moveTime = 0;
        readLevel(argumentAt(line, 6));
        return CMD_DONE;
    }
    if (begins(line, "post", 4)) {
        noPost = 0;
        return CMD_DONE;
    }
    if (begins(line, "nopost", 6)) {
        noPost = 1;
        return CMD_DONE;
    }
    if (begins(line, "result", 6)) return CMD_EXIT;
    if (begins(line, "st", 2)) {
        parseMillis(argumentAt(line, 3), moveTime);
        return CMD_DONE;
    }
    if (line[0] == '?') return CMD_MOVE_NOW;
    if (begins(line, "random", 6)) {
        randomLevel = 1;
        return CMD_DONE;
    }
    if (begins(line, "rating", 6) || begins(line, "name", 4)) {
        kibitzOn = 1;
        return CMD_DONE;
    }
    if (begins(line, "cores", 5)) {
        // A ponder search or analysis starts again with the new count; a search for the
        // engine's move finishes with the old one.
        if (!outsideSearch && pondering) return CMD_DEFER;
        int n;
        if (parseInt(argumentAt(line, 6), n)) setSearchThreads(n);
        return CMD_DONE;
    }
    if (begins(line, "memory", 6)) {
        // The table is never replaced under a running search.
        if (!outsideSearch) return CMD_DEFER_SETTING;
        int mb;
        if (parseInt(argumentAt(line, 7), mb) && !resizeHashTable(mb))
            std::printf("tellusererror Not enough memory for a table of %d MB; the table stays at %d MB\n", mb,
                        hashTableMb());
        return CMD_DONE;
    }
    if (begins(line, "egtpath", 7)) {
        // "egtpath TYPE PATH": the tables are never replaced under a running search; other
        // kinds of table are not used.
        if (!outsideSearch) return CMD_DEFER_SETTING;
        if (refusedAsCut(line)) return CMD_DONE;
        const char* p = skipBlanks(argumentAt(line, 7));
        if (std::strncmp(p, "syzygy", 6) == 0 && (p[6] == 0 || isBlank(p[6]) || p[6] == '\n')) {
            char path[256];
            const char* from = skipBlanks(p + 6);
            size_t n = std::strlen(from);
            while (n > 0 && (from[n - 1] == '\n' || from[n - 1] == '\r' || isBlank(from[n - 1]))) n--;
            std::memcpy(path, from, n);
            path[n] = 0;
            // A missing folder is only noted: interfaces send their settings' folder at every
            // start, whether it is there or not, and a popup each time helps nobody.
            const int found = loadTablebases(path, [](const char* text) { std::printf("telluser %s\n", text); },
                                             [](const char* text) { std::printf("# %s\n", text); });
            if (TABLEBASES_BUILT_IN) std::printf("# Found %d tablebases\n", found);
        }
        return CMD_DONE;
    }
    if (begins(line, "option", 6)) {
        // A setting never changes under a running search (the table, the book); a search
        // for analysis starts again with it (MultiPV), one for the engine's move plays first.
        if (!outsideSearch) return CMD_DEFER_SETTING;
        if (refusedAsCut(line)) return CMD_DONE;
        setOptionCommand(argumentAt(line, 7));
        return CMD_DONE;
    }
    if (begins(line, "perft", 5)) {
        for (int d = 1; d <= maxDepth; ++d) {
            if (lineWaiting()) break;
            perftReport(game, game.sideToMove, d);
        }
        return CMD_DONE;
    }
    if (begins(line, "divide", 6)) {
        perft(game, game.sideToMove, maxDepth, 1);
        return CMD_DONE;
    }
    // "exclude MOVE", "include MOVE", "exclude all", "include all": root moves the analysis
    // leaves out, until the position changes; the analysis starts again without them.
    if (begins(line, "exclude", 7) || begins(line, "include", 7)) {
        if (!outsideSearch) return CMD_DEFER;
        char text[16];
        copyWord(argumentAt(line, 7), text, sizeof text);
        if (std::strcmp(text, "all") == 0) {
            excludeRootMove(game, 0, line[0] == 'e');
        } else if (text[0]) {
            const int m = parseMove(game, text, game.sideToMove, 0);
            if (m > 0) excludeRootMove(game, m, line[0] == 'e');
        }
        return CMD_DONE;
    }
    // A bare FEN line: analyse that position. A refused one changes nothing, analysis
    // included, so the switch waits until the position is set up.
    if (std::strchr(line, '/') && std::strlen(line) > 16) {
        if (!outsideSearch) return CMD_DEFER;
        if (refusedAsCut(line)) return CMD_DONE;
        if (setupFromCommand(line)) {
            engineSide = -1;
            pondering = 1;
            analyzing = 1;
        }
        return CMD_DONE;
    }
    if (line[0] == 0 || line[0] == '\n') return CMD_DONE;
    if (line[0] == '.') {
        if (analyzing) printStatus();
        return CMD_DONE;
    }
    if (begins(line, "hint", 4)) {
        printHint(outsideSearch);
        return CMD_DONE;
    }
    for (int i = 0; i < 15; ++i)
        if (begins(line, COMMAND_WORDS[i], std::strlen(COMMAND_WORDS[i]))) return COMMAND_WORD_CODES[i];
    return CMD_NOT_COMMAND;
}

}  // namespace

CommandCode handleCommand(char* line, int outsideSearch) {
    for (;;) {
        if (begins(line, "protover", 8)) {
            printFeatures();
            return CMD_DONE;
        }
        if (!begins(line, "ping", 4)) return handleAfterPing(line, outsideSearch);
        line[1] = 'o';
        std::printf("%s", line);
        // A search does not wait for a line after the ping: interfaces ping after every
        // move, and the thinking must go on meanwhile.
        if (!outsideSearch && !lineWaiting()) return CMD_ANSWERED;
        // The next line is handled at once, with the caller's outsideSearch, so that a
        // position sent right after a ping is set up rather than dropped.
        if (!readInputLine(line, 256)) return CMD_QUIT;
    }
}

void applyOwnBook() {
    if (!engineOptions.ownBook) game.bookActive = 0;
}

bool setupFromCommand(const char* fen) {
    if (setupGame(fen, 1)) {
        clearExcludedRootMoves();
        return true;
    }
    std::printf("tellusererror Illegal position\n");
    return false;
}
