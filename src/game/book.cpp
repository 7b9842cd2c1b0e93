#include "game/book.h"

#include <cstring>

#include "eval/eval.h"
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
// rest up to the line end dropped, as protocol lines are read. False at the end of the file.
bool readBookLine(FILE* f, char* line) {
    int c, n = 0;
    while ((c = std::getc(f)) != EOF && c != '\n')
        if (n < LINE_CHARS) line[n++] = char(c);
    line[n] = 0;
    return n > 0 || c == '\n';
}

// Reads the next blank-separated token at q into out, cutting it to 63 characters; q ends
// past the whole token and one separator. out is empty when the line has no more tokens.
void readToken(const char*& q, char* out) {
    q = copyWord(q, out, TOKEN_SIZE);
    if (*q) q++;
}

// Copies the text of T after its first '.' up to the next '.' or its end; false when T has
// no '.' or nothing follows it.
bool joinedMove(const char* t, char* out) {
    const char* dot = std::strchr(t, '.');
    if (!dot) return false;
    int n = 0;
    for (const char* c = dot + 1; *c && *c != '.'; c++) out[n++] = *c;
    out[n] = 0;
    return n > 0;
}

// Parses one move of the book line and makes it; 0 when the text is no legal move here.
Move bookPly(char* text, int side) {
    int m = parseMove(text, side, 0);
    if (m <= 0) return 0;
    makeMove(m, side);
    return m;
}

// Stores the first line of a game's moves in slot g, at most BOOK_PLIES half-moves. Entries
// after the last stored move within the row are 0.
void readGame(int g, const char* line) {
    Move* row = bookMoves[g];
    setupPosition(START_FEN, 0);
    const char* q = line;
    int k = 0;
    char t1[TOKEN_SIZE], t2[TOKEN_SIZE], white[TOKEN_SIZE], black[TOKEN_SIZE];
    for (;;) {
        // A last token that no blank follows is not read.
        if (!std::strchr(q, ' ')) break;
        readToken(q, t1);
        readToken(q, t2);
        if (t1[0] < '1' || t1[0] > '9') break;
        size_t len1 = std::strlen(t1);
        if (t1[len1 - 1] == '.') {
            std::strcpy(white, t2);
            readToken(q, black);
        } else {
            if (!joinedMove(t1, white)) break;
            std::strcpy(black, t2);
        }
        if (!(row[k] = bookPly(white, WHITE))) return;
        if (!black[0] || black[0] == '*') {
            row[k + 1] = 0;
            return;
        }
        if (!(row[k + 1] = bookPly(black, BLACK))) return;
        if (k + 2 == BOOK_PLIES) return;
        k += 2;
        if (!*q) break;
    }
    row[k] = 0;
}

} // namespace

void loadBook() {
    FILE* f = std::fopen(BOOK_FILE, "r");
    loadBookFrom(f);
    if (f) std::fclose(f);
}

void loadBookFrom(FILE* f) {
    bookCount[0] = bookCount[1] = 0;
    for (int& s : bookSide) s = 2;
    int g = 0;
    char line[LINE_CHARS + 1];
    bool inTags = false;
    while (f && g < BOOK_GAMES && readBookLine(f, line)) {
        if (line[0] == '[') {
            // The first tag after other lines opens a new game: a game whose tags had no
            // move line must not lend its side to the next game's moves.
            if (!inTags) bookSide[g] = 2;
            inTags = true;
            const char* q = line;
            char tag[TOKEN_SIZE], value[TOKEN_SIZE];
            readToken(q, tag);
            readToken(q, value);
            if (std::strncmp(value, "\"Zandort", 8) == 0) {
                bookSide[g] = std::strncmp(tag, "[Black", 6) == 0 ? 1 : 0;
            } else if (std::strncmp(tag, "[Result", 7) == 0) {
                // As White the engine keeps only its wins; as Black it drops only its losses.
                if (bookSide[g] == 0) {
                    if (std::strncmp(value, "\"1-0", 4) != 0) bookSide[g] = 2;
                } else if (std::strncmp(value, "\"1-0", 4) == 0) {
                    bookSide[g] = 2;
                }
            }
            continue;
        }
        inTags = false;
        if (line[0] == '1' && line[1] == '.' && bookSide[g] != 2) {
            readGame(g, line);
            if (bookMoves[g][0])
                bookCount[bookSide[g]]++;
            else
                bookSide[g] = 2;
            g++;
        }
    }
    if (g < BOOK_GAMES) bookSide[g] = 2;
    setupPosition(START_FEN, 1);
    pos.bookActive = (bookCount[0] > 0 || bookCount[1] > 0) ? 1 : 0;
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
    int ply = gamePly();
    if (live <= 0 || ply >= BOOK_PLIES) {
        pos.bookActive = 0;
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
    pos.bookActive = 0;
    return 0;
}
