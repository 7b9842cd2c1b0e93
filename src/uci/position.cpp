#include "uci/position.h"

#include <cstdio>
#include <cstring>

#include "game/book.h"
#include "movegen/generate.h"
#include "position/board.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "game/game.h"
#include "game/options.h"
#include "search/searchthread.h"
#include "system/text.h"

namespace {

// The book as loadBook left it: every position from the start replays its moves from here,
// since filtering the book drops games for good.
int loadedBookSide[BOOK_GAMES];
int loadedBookCount[2];
uint8_t loadedBookActive;

uint64_t lastRootKey; // fullKey of the last search's root, 0 when none
bool positionRefused;  // the last "position" command was refused

// The position a command builds; it becomes the game only when the whole command holds, so
// that a refused command changes nothing.
Position next;

Move listed[GAME_PLIES]; // the moves of the command being carried out

// A move of the game: made, with the key of the new position recorded for the draw test.
void playListed(Position& p, Move m) {
    makeMove(p, m, p.sideToMove);
    p.sideToMove ^= 1;
    p.keyHistory[gamePly(p)] = fullKey(p, p.sideToMove);
}

// The book follows a game from the start position move by move, as in a CECP game.
void replayBook(int n) {
    std::memcpy(bookSide, loadedBookSide, sizeof bookSide);
    std::memcpy(bookCount, loadedBookCount, sizeof bookCount);
    game.bookActive = loadedBookActive;
    for (int i = 0; i < n && game.bookActive; i++) {
        filterBook(listed[i], i + 1);
        // With no game left for either side the book is over; no need to filter on.
        if (bookCount[0] == 0 && bookCount[1] == 0) game.bookActive = 0;
    }
}

// When the new position is the last search's root followed by the first moves of its line,
// the rest of that line is where the next search starts; any other position starts afresh.
void followLine(int n) {
    int from = -1;
    for (int i = n; i >= 0 && from < 0; i--)
        if (lastRootKey != 0 && game.keyHistory[game.setupPly + i] == lastRootKey) from = i;
    const int k = n - from;
    bool along = from >= 0 && k < MAX_PLY;
    Move* line = mainThread.pv[0];
    for (int i = 0; along && i < k; i++) along = line[i] == listed[from + i];
    if (!along) {
        std::memset(line, 0, sizeof mainThread.pv[0]);
        lastRootKey = 0;
        return;
    }
    std::memmove(&line[0], &line[k], (MAX_PLY - k) * sizeof(Move));
    std::memset(&line[MAX_PLY - k], 0, k * sizeof(Move));
    lastRootKey = fullKey(game, game.sideToMove); // the line now starts here
}

bool isWord(const char* p, const char* word) {
    const size_t n = std::strlen(word);
    return std::strncmp(p, word, n) == 0 && (p[n] == 0 || isBlank(p[n]));
}

// The next word at or after p, or nullptr at the end of the text.
const char* nextWord(const char* p) {
    p = skipBlanks(p);
    return *p ? p : nullptr;
}

const char* afterWord(const char* p) {
    while (*p && !isBlank(*p)) ++p;
    return p;
}

} // namespace

Move coordinateMove(Position& p, const char* word, int side) {
    const size_t n = std::strlen(word);
    if (n < 4 || n > 5) return 0;
    char want[8];
    for (size_t i = 0; i <= n; i++) want[i] = word[i] >= 'A' && word[i] <= 'Z' ? char(word[i] + 32) : word[i];
    MoveList list;
    generateLegal(p, side, list);
    char text[8];
    for (int i = 0; i < list.count; i++) {
        formatMove(list.move[i], text);
        if (std::strcmp(text, want) == 0) return list.move[i];
    }
    return 0;
}

int lastListPly() { return GAME_PLIES - MAX_PLY; }

void keepLoadedBook() {
    std::memcpy(loadedBookSide, bookSide, sizeof bookSide);
    std::memcpy(loadedBookCount, bookCount, sizeof bookCount);
    loadedBookActive = game.bookActive;
}

void newUciGame() {
    loadBook();
    keepLoadedBook();
    std::memset(mainThread.pv[0], 0, sizeof mainThread.pv[0]);
    lastRootKey = 0;
}

void noteSearchRoot() { lastRootKey = fullKey(game, game.sideToMove); }

namespace {

bool setPosition(const char* args) {
    const char* p = nextWord(args);
    bool fromStart;
    char fen[512];
    if (p && isWord(p, "startpos")) {
        fromStart = true;
        std::strcpy(fen, START_FEN);
        p = afterWord(p);
    } else if (p && isWord(p, "fen")) {
        // The FEN runs up to the word "moves".
        fromStart = false;
        const char* start = skipBlanks(afterWord(p));
        p = start;
        for (const char* w = nextWord(p); w && !isWord(w, "moves"); w = nextWord(p)) p = afterWord(w);
        size_t n = size_t(p - start);
        if (n >= sizeof fen) n = sizeof fen - 1;
        std::memcpy(fen, start, n);
        fen[n] = 0;
    } else {
        std::printf("info string position needs startpos or fen\n");
        return false;
    }
    // Words before "moves" that are no part of the position are passed over.
    const char* w = nextWord(p);
    while (w && !isWord(w, "moves")) w = nextWord(afterWord(w));
    p = w ? afterWord(w) : p + std::strlen(p);

    if (!setupPosition(next, fen, engineOptions.uciChess960)) {
        std::printf("info string position: illegal position %s\n", fen);
        return false;
    }
    int n = 0;
    for (w = nextWord(p); w; w = nextWord(p)) {
        p = afterWord(w);
        char word[16];
        copyWord(w, word, sizeof word);
        const Move m = gamePly(next) < lastListPly() ? coordinateMove(next, word, next.sideToMove) : 0;
        if (m == 0) {
            if (gamePly(next) >= lastListPly())
                std::printf("info string position: more moves than a game may hold (up to half-move %d)\n",
                            lastListPly());
            else
                std::printf("info string position: illegal move %.*s\n", int(p - w), w);
            return false;
        }
        listed[n++] = m;
        playListed(next, m);
    }
    game = next;
    // The book's lines are standard chess: a Chess960 game never follows them.
    if (fromStart && !game.chess960) replayBook(n);
    followLine(n);
    return true;
}

} // namespace

bool setUciPosition(const char* args) {
    positionRefused = !setPosition(args);
    return !positionRefused;
}

void refusePosition() { positionRefused = true; }

bool answerGoWithoutPosition() {
    if (!positionRefused) return false;
    std::fputs("info string go: the last position was refused; no move until a position is accepted\n"
               "bestmove 0000\n",
               stdout);
    return true;
}
