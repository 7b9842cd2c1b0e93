#include "game/book.h"

#include <cstring>

#include "eval/eval.h"
#include "game/game.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "system/text.h"
#include "position/fen.h"
#include "position/makemove.h"

int bookSide[BOOK_GAMES];
int bookCount[2];
Move bookMoves[BOOK_GAMES][BOOK_PLIES];

namespace {

constexpr int TOKEN_SIZE = 64;
constexpr int LINE_CHARS = 254;

// Reads one line of the file without its line end: its first LINE_CHARS characters, the
// rest up to the line end dropped, as protocol lines are read. A line ends at LF, at CR LF
// and at a lone CR (files from old systems). False at the end of the file.
bool readBookLine(FILE* f, char* line) {
    int c, n = 0;
    while ((c = std::getc(f)) != EOF && c != '\n' && c != '\r')
        if (n < LINE_CHARS) line[n++] = char(c);
    if (c == '\r') {
        const int next = std::getc(f);
        if (next != '\n' && next != EOF) std::ungetc(next, f);
    }
    line[n] = 0;
    return n > 0 || c != EOF;
}

// The game being read. Its tags give the engine's side; its moves fill slot g from its
// first move on, until the result token, the next game's tags or the end of the file.
// The board the games are played over while the book is read.
Position reader;

// What the tags of a game say, in whatever order they come; the side is settled once
// they are all read.
struct GameTags {
    bool engineBlack = false; // the Black tag names the engine
    bool engineOther = false; // another tag names it: the engine played White
    char result = 0;          // 'W' for 1-0, 'B' for 0-1, 'O' for any other, 0 without the tag
    bool otherStart = false;  // a FEN tag names a position other than the start
    bool otherVariant = false; // a Variant tag names another game than standard chess
};

struct GameReader {
    GameTags tags;
    int side = 2;          // the engine's side in this game, 2 when it did not play or lost it
    bool tagsOpen = false; // the last line was a tag line
    bool started = false;  // a move token was met: slot g belongs to this game
    bool storing = false;  // moves still go into the row
    int ply = 0;           // the row's next entry
    bool inComment = false; // inside { }, which may span lines
    int variation = 0;     // depth of ( ) variations, whose moves are not the game's
};

bool isDelimiter(char c) {
    return isBlank(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == ';' || c == '$' ||
           c == '[' || c == ']';
}

bool isResult(const char* t) {
    return !std::strcmp(t, "1-0") || !std::strcmp(t, "0-1") || !std::strcmp(t, "1/2-1/2") || !std::strcmp(t, "*");
}

// Ends the game: a game of the engine's with at least one stored move is kept in slot g.
void endGame(GameReader& r, int& g) {
    if (r.started) {
        Move* row = bookMoves[g];
        if (r.storing && r.ply < BOOK_PLIES) row[r.ply] = 0;
        if (row[0] != 0) {
            bookSide[g] = r.side;
            bookCount[r.side]++;
        } else {
            bookSide[g] = 2;
        }
        g++;
    }
    // Moves after the result belong to no game until the next game's tags.
    r = GameReader{};
}

// One symbol of the movetext: a move number, a result or a move.
void readSymbol(GameReader& r, char* t, int& g) {
    if (isResult(t)) {
        endGame(r, g);
        return;
    }
    // Move numbers in every form: "1.", "1...", "1.e4", "12...Nf6", a bare "1" or "...".
    char* move = t;
    if (*move >= '1' && *move <= '9') {
        while (*move >= '0' && *move <= '9') move++;
        if (*move && *move != '.') move = t; // digits and more: no number, a (bad) move
    }
    while (*move == '.') move++;
    if (!*move) return;
    // Suffix annotations ("e4!", "Nf3?!") say nothing about the move.
    for (size_t n = std::strlen(move); n > 0 && (move[n - 1] == '!' || move[n - 1] == '?'); n--) move[n - 1] = 0;
    if (!r.started) {
        r.started = true;
        r.storing = true;
        r.ply = 0;
        setupPosition(reader, START_FEN);
    }
    if (!r.storing) return;
    const int mover = r.ply & 1;
    const int m = parseMove(reader, move, mover, 0);
    Move* row = bookMoves[g];
    if (m <= 0) {
        // A move that is no legal move here ends the stored line; the moves before it stay.
        row[r.ply] = 0;
        r.storing = false;
        return;
    }
    makeMove(reader, m, mover);
    row[r.ply++] = m;
    if (r.ply == BOOK_PLIES) r.storing = false; // the row is full: no end entry
}

// The movetext of one line: symbols, comments in braces and after a semicolon, numeric
// annotation glyphs and variations, which are passed over.
void readMovetext(GameReader& r, const char* p, int& g) {
    char token[TOKEN_SIZE];
    while (*p && g < BOOK_GAMES) {
        if (r.inComment) {
            while (*p && *p != '}') p++;
            if (*p) {
                p++;
                r.inComment = false;
            }
            continue;
        }
        const char c = *p;
        if (isBlank(c) || c == '[' || c == ']' || c == '}') {
            p++; // a stray closing brace, like tag brackets in the moves, is passed over
        } else if (c == '{') {
            r.inComment = true;
            p++;
        } else if (c == ';') {
            return; // a comment to the end of the line
        } else if (c == '(') {
            r.variation++;
            p++;
        } else if (c == ')') {
            if (r.variation > 0) r.variation--;
            p++;
        } else if (c == '$') {
            p++;
            while (*p >= '0' && *p <= '9') p++; // $1, $14: annotation glyphs
        } else {
            // A symbol, cut to the token buffer; the rest of a longer one is passed over.
            size_t n = 0;
            for (; *p && !isDelimiter(*p); p++)
                if (n + 1 < sizeof token) token[n++] = *p;
            if (n == 0) {
                p++; // a delimiter that no branch above takes: never stand still
                continue;
            }
            token[n] = 0;
            if (r.variation == 0 && r.side != 2) readSymbol(r, token, g);
        }
    }
}

bool sameWord(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    return *a == *b;
}

// Whether a FEN tag's value is the start position: its board, side, castling and en-passant
// fields (the counters say nothing about where the moves start).
bool isStartFen(const char* fen) {
    static const char* const START[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-"};
    char word[TOKEN_SIZE];
    for (const char* field : START) {
        fen = copyWord(fen, word, TOKEN_SIZE);
        if (std::strcmp(word, field) != 0) return false;
    }
    return true;
}

// Notes what one tag line says: [Name "value"], the value's escaped quotes and backslashes
// read as the characters they stand for.
void readTag(GameTags& tags, const char* line) {
    char name[TOKEN_SIZE], value[LINE_CHARS + 1];
    const char* p = skipBlanks(line + 1);
    size_t n = 0;
    for (; *p && !isBlank(*p) && *p != '"' && *p != ']'; p++)
        if (n + 1 < sizeof name) name[n++] = *p;
    name[n] = 0;
    while (*p && *p != '"') p++;
    n = 0;
    if (*p == '"')
        for (p++; *p && *p != '"'; p++) {
            if (*p == '\\' && p[1]) p++;
            value[n++] = *p;
        }
    value[n] = 0;
    // Any tag with the engine's name counts ("Zandort", so that its versions' names do).
    if (std::strncmp(value, "Zandort", 7) == 0) {
        if (!std::strcmp(name, "Black")) tags.engineBlack = true;
        else tags.engineOther = true;
    } else if (!std::strcmp(name, "Result")) {
        tags.result = !std::strncmp(value, "1-0", 3) ? 'W' : !std::strncmp(value, "0-1", 3) ? 'B' : 'O';
    } else if (!std::strcmp(name, "FEN")) {
        tags.otherStart = !isStartFen(value);
    } else if (!std::strcmp(name, "Variant")) {
        tags.otherVariant = value[0] && !sameWord(value, "standard") && !sameWord(value, "chess") &&
                            !sameWord(value, "normal");
    }
}

// The game's side once its tags are read. As White the engine keeps only its wins (and games
// without a result tag); as Black it drops only its losses. Games that start elsewhere than the start position, and games
// of other variants, are no lines of this book.
void settleSide(GameReader& r) {
    const GameTags& t = r.tags;
    r.side = t.engineBlack ? 1 : t.engineOther ? 0 : 2;
    if (r.side == 0 && t.result != 'W' && t.result != 0) r.side = 2;
    if (r.side == 1 && t.result == 'W') r.side = 2;
    if (t.otherStart || t.otherVariant) r.side = 2;
}

} // namespace

namespace {

char bookFileName[BOOK_FILE_SIZE];

} // namespace

bool setBookFile(const char* name) {
    if (std::strlen(name) >= sizeof bookFileName) return false;
    std::strcpy(bookFileName, name);
    return true;
}

namespace {

const bool defaultBookFile = setBookFile(DEFAULT_BOOK_FILE);

} // namespace

const char* bookFile() { return bookFileName; }

void loadBook() {
    FILE* f = bookFileName[0] ? std::fopen(bookFileName, "r") : nullptr;
    loadBookFrom(f);
    if (f) std::fclose(f);
}

void loadBookFrom(FILE* f) {
    bookCount[0] = bookCount[1] = 0;
    for (int& s : bookSide) s = 2;
    int g = 0;
    char line[LINE_CHARS + 1];
    GameReader r;
    while (f && g < BOOK_GAMES && readBookLine(f, line)) {
        if (line[0] == '[') {
            // A tag line ends a game that had no result token (and any comment left open in
            // it), and the first tag after other lines opens a new game: a game whose tags
            // had no moves must not lend its side to the next game's moves.
            if (!r.tagsOpen) endGame(r, g);
            if (g >= BOOK_GAMES) break;
            r.tagsOpen = true;
            readTag(r.tags, line);
            continue;
        }
        if (r.tagsOpen) settleSide(r);
        r.tagsOpen = false;
        if (line[0] == '%') continue; // an escape line
        readMovetext(r, line, g);
    }
    if (g < BOOK_GAMES) endGame(r, g);
    if (g < BOOK_GAMES) bookSide[g] = 2;
    setupGame(START_FEN, 1);
    // The book's lines are standard chess: a Chess960 game never follows them.
    game.bookActive = (bookCount[0] > 0 || bookCount[1] > 0) && !game.chess960 ? 1 : 0;
    engineSide = 1;
    randomLevel = 0;
}

void filterBook(Move m, int p) {
    for (int g = 0; g < BOOK_GAMES; g++) {
        int s = bookSide[g];
        if (s == 2) continue;
        // p - 1 outside the row means this game cannot go on.
        bool keep = p >= 1 && p < BOOK_PLIES && bookMoves[g][p - 1] == m && bookMoves[g][p] != 0;
        if (!keep) {
            bookCount[s]--;
            bookSide[g] = 2;
        }
    }
}

Move bookMove(int side, uint64_t t) {
    int live = bookCount[side];
    int ply = gamePly(game);
    if (live <= 0 || ply >= BOOK_PLIES) {
        game.bookActive = 0;
        return 0;
    }
    int n = int((zobrist[t & 0xfff] & 0xffffff) % uint64_t(live));
    for (int g = 0; g < BOOK_GAMES; g++) {
        if (bookSide[g] != side) continue;
        if (n-- == 0) {
            if (bookMoves[g][ply]) return bookMoves[g][ply];
            break;
        }
    }
    game.bookActive = 0;
    return 0;
}
