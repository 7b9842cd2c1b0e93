#include "uci/input.h"

#include <cstdio>
#include <cstring>

#include "game/settings.h"
#include "search/search.h"
#include "system/platform.h"
#include "system/text.h"
#include "uci/loop.h"

UciSearchState uciSearch;

namespace {

// A line that a search read but left for the loop (a new command while searching).
char pendingUciLine[UCI_LINE_SIZE];

const struct {
    const char* word;
    UciCommand command;
} COMMANDS[] = {
    {"uci", UCI_UCI},           {"debug", UCI_DEBUG}, {"isready", UCI_ISREADY},      {"setoption", UCI_SETOPTION},
    {"register", UCI_REGISTER}, {"ucinewgame", UCI_NEWGAME}, {"position", UCI_POSITION}, {"go", UCI_GO},
    {"stop", UCI_STOP},         {"ponderhit", UCI_PONDERHIT}, {"quit", UCI_QUIT},
};

// Cuts the line end and the blanks at either end.
void trim(char* line) {
    size_t n = std::strlen(line);
    while (n > 0 && isBlank(line[n - 1])) line[--n] = 0;
    const char* p = skipBlanks(line);
    if (p != line) std::memmove(line, p, std::strlen(p) + 1);
}

} // namespace

UciCommand findUciCommand(const char* line, const char** args) {
    const char* p = skipBlanks(line);
    if (!*p) {
        *args = p;
        return UCI_BLANK;
    }
    while (*p) {
        const char* word = p;
        while (*p && !isBlank(*p)) ++p;
        const size_t n = size_t(p - word);
        for (const auto& c : COMMANDS) {
            if (std::strlen(c.word) == n && std::strncmp(word, c.word, n) == 0) {
                *args = p;
                return c.command;
            }
        }
        p = skipBlanks(p);
    }
    *args = p;
    return UCI_UNKNOWN;
}

bool nextUciLine(char* buf) {
    if (pendingUciLine[0]) {
        std::memcpy(buf, pendingUciLine, UCI_LINE_SIZE);
        pendingUciLine[0] = 0;
        return true;
    }
    if (!readLine(buf, UCI_LINE_SIZE)) return false;
    if (!std::strchr(buf, '\n') && !inputEnded()) {
        // The rest of the line comes in pieces; none of it may pass for a command of its own.
        static char rest[UCI_LINE_SIZE];
        while (readLine(rest, UCI_LINE_SIZE) && !std::strchr(rest, '\n')) {}
        std::printf("info string line too long (over %d characters), ignored\n", UCI_LINE_SIZE - 2);
        buf[0] = 0;
        return true;
    }
    trim(buf);
    return true;
}

int readDuringUciSearch() {
    static char line[UCI_LINE_SIZE];
    if (!nextUciLine(line)) {
        uciSearch.quit = true;
        return SEARCH_STOP_CODES;
    }
    const char* args;
    switch (findUciCommand(line, &args)) {
    case UCI_ISREADY:
        std::fputs("readyok\n", stdout);
        return SEARCH_GO_ON;
    case UCI_UCI:
        printUciIdentity();
        return SEARCH_GO_ON;
    case UCI_STOP:
        uciSearch.stopped = true;
        return SEARCH_STOP_PLAY;
    case UCI_PONDERHIT:
        if (!uciSearch.ponderPending) return SEARCH_GO_ON;
        // The clock of the "go" starts now: the time spent pondering was the opponent's.
        uciSearch.ponderPending = false;
        uciSearch.hitMs = getTime() - startTime;
        if (timeBudget < UCI_NO_LIMIT) timeBudget += uciSearch.hitMs;
        if (!uciSearch.infinite) pondering = 0;
        return uciSearch.waiting && !uciSearch.infinite ? SEARCH_STOP_PLAY : SEARCH_GO_ON;
    case UCI_QUIT:
        uciSearch.quit = true;
        return SEARCH_STOP_CODES;
    case UCI_SETOPTION:
    case UCI_NEWGAME:
    case UCI_POSITION:
    case UCI_GO:
        // Sent without a "stop" first: this search ends, and the loop takes the line.
        std::memcpy(pendingUciLine, line, sizeof pendingUciLine);
        uciSearch.stopped = true;
        return SEARCH_STOP_FOR_LINE;
    case UCI_UNKNOWN:
        std::printf("info string unknown command: %s\n", line);
        return SEARCH_GO_ON;
    case UCI_BLANK:
    case UCI_DEBUG:
    case UCI_REGISTER:
        return SEARCH_GO_ON;
    }
    return SEARCH_GO_ON;
}
