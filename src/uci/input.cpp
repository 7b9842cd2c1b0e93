#include "uci/input.h"

#include <cstdio>
#include <cstring>

#include "game/settings.h"
#include "search/search.h"
#include "system/platform.h"
#include "system/text.h"
#include "uci/loop.h"
#include "uci/position.h"

UciSearchState uciSearch;

namespace {

// A line that a search read but left for the loop (a new command while searching).
char pendingUciLine[UCI_LINE_SIZE];

const struct {
    const char* word;
    UciCommand command;
} COMMANDS[] = {
    {"uci", UCI_UCI},         {"debug", UCI_DEBUG},           {"isready", UCI_ISREADY},
    {"setoption", UCI_SETOPTION}, {"register", UCI_REGISTER}, {"ucinewgame", UCI_NEWGAME},
    {"position", UCI_POSITION}, {"go", UCI_GO},               {"stop", UCI_STOP},
    {"ponderhit", UCI_PONDERHIT}, {"quit", UCI_QUIT},
};

constexpr int PIECE = 256;

// One piece of a line into buf (size bytes): its length, or -1 at the end of input. A zero
// byte in the input becomes a blank, so that it neither cuts the line short nor hides its
// line end: the bytes past the reader's terminator are marked first, so that the last zero
// byte is the terminator.
int readPiece(char* buf, int size) {
    std::memset(buf, 0x7f, size_t(size));
    if (!readLine(buf, size)) return -1;
    int n = size - 1;
    while (n > 0 && buf[n] != 0) --n;
    for (int i = 0; i < n; i++)
        if (buf[i] == 0) buf[i] = ' ';
    return n;
}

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
    // The line reader hands out a few hundred bytes at a time (its own buffer is not much
    // larger): a long line is put together from its pieces.
    int len = 0;
    for (;;) {
        const int room = UCI_LINE_SIZE - 1 - len;
        if (room < 2) break;
        const int size = room + 1 < PIECE ? room + 1 : PIECE;
        const int n = readPiece(buf + len, size);
        if (n < 0) {
            buf[len] = 0;
            if (len == 0) return false;
            break;
        }
        len += n;
        if ((len > 0 && buf[len - 1] == '\n') || inputEnded()) {
            trim(buf);
            return true;
        }
    }
    // Too long for the buffer: the rest of the line is read and dropped with it, so that no
    // piece of it passes for a command.
    static char rest[PIECE];
    for (int n; (n = readPiece(rest, PIECE)) >= 0 && !(n > 0 && rest[n - 1] == '\n');) {}
    std::fputs("info string line too long, ignored\n", stdout);
    const char* args;
    if (findUciCommand(buf, &args) == UCI_POSITION) refusePosition();
    buf[0] = 0;
    return true;
}

bool uciLineLeft() { return pendingUciLine[0] != 0; }

namespace {

int handleSearchLine() {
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
        timeFromMs = getTime() - startTime;
        if (timeBudget < UCI_NO_LIMIT) timeBudget += timeFromMs;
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

} // namespace

int readDuringUciSearch() { return handleSearchLine(); }
