/*
 * Produces starting positions by playing random legal plies from a base position and keeping the
 * result only when a short search scores it near level. The genfens command parses its words,
 * optionally loads a book into a list of FEN strings, fixes the hash table's size and then prints
 * one accepted position per requested line. Each attempt sets the board up afresh, so nothing of a
 * rejected one carries over except the generator's state. The balance test clears the shared hash
 * table and runs the node-budget search, so neither can be used while another search is in
 * progress.
 */
#include "datagen/openings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "datagen/nodesearch.h"
#include "movegen/generate.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "search/draw.h"
#include "search/tt.h"
#include "system/files.h"
#include "system/text.h"

namespace {

const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Plays a random legal move; false when there is none.
bool randomPly(Random& rng, Position& p) {
    MoveList list;
    generateLegal(p, p.sideToMove, list);
    if (list.count == 0) return false;
    makeMove(p, list.move[rng.below(list.count)], p.sideToMove);
    p.sideToMove ^= 1;
    // The key is stored after the side has flipped, at the new ply's index, so that the repetition
    // test in balanced sees the random plies as game history.
    p.keyHistory[gamePly(p)] = fullKey(p, p.sideToMove);
    return true;
}

bool balanced(Position& p) {
    MoveList list;
    generateLegal(p, p.sideToMove, list);
    // Finished games are rejected before the costly part, the table clear and the search.
    if (list.count == 0 || isDraw(p, fullKey(p, p.sideToMove), 2) != NO_DRAW) return false;
    markHashUsed();
    clearHashTable();
    NodeSearchResult r;
    if (!searchByNodes(p, OPENING_SOFT_NODES, OPENING_HARD_NODES, r)) return false;
    // Both bounds are inclusive: with a limit of 1000, a score of -1000 passes and 1001 does not.
    return r.score >= -OPENING_MAX_SCORE && r.score <= OPENING_MAX_SCORE;
}

} // namespace

namespace {

// A book line: board, side, castling, en passant, then an EPD's operations or a FEN's two
// counts, which are taken when they are numbers.
void addBookLine(const std::string& line, Position& p, OpeningBook& book) {
    char fields[6][100];
    const char* s = line.c_str();
    int n = 0;
    for (; n < 6; n++) {
        s = copyWord(s, fields[n], sizeof fields[n]);
        if (!fields[n][0]) break;
    }
    // Blank lines and lines with fewer than four fields end here without an error.
    if (n < 4) return;
    std::string fen = std::string(fields[0]) + " " + fields[1] + " " + fields[2] + " " + fields[3];
    int a, b;
    // Both counts must be present and numeric. An EPD ending in "bm e4;" fails the test and gets
    // "0 1", as does a line with only a halfmove count.
    if (n == 6 && parseInt(fields[4], a) && parseInt(fields[5], b) && a >= 0 && b >= 1)
        fen += std::string(" ") + fields[4] + " " + fields[5];
    else
        fen += " 0 1";
    // The position is only scratch space for validation; what the book keeps is the text, set up
    // again whenever it is drawn.
    if (setupPosition(p, fen.c_str())) book.fens.push_back(fen);
}

} // namespace

int loadOpeningBook(const char* path, OpeningBook& book) {
    int error;
    std::FILE* f = openPlainFile(path, error);
    if (!f) return error;
    static char buf[1 << 16];
    std::string line;
    bool overLong = false;
    Position p;
    uint64_t total = 0;
    size_t n;
    while (total < BOOK_MAX_BYTES &&
           (n = std::fread(buf, 1, size_t(std::min<uint64_t>(sizeof buf, BOOK_MAX_BYTES - total)), f)) > 0) {
        // The read size is capped by what remains of the bound, so total can reach BOOK_MAX_BYTES
        // but not pass it.
        total += n;
        for (size_t i = 0; i < n; i++) {
            if (buf[i] == '\n') {
                if (!overLong) addBookLine(line, p, book);
                line.clear();
                overLong = false;
            } else if (line.size() < BOOK_MAX_LINE) {
                line += buf[i];
            } else {
                // The flag lasts until the newline, so the whole line is dropped and its first 255
                // characters are not mistaken for a position.
                overLong = true;
            }
        }
    }
    // Past the bound the line being read may be cut anywhere: it is dropped.
    book.cut = total >= BOOK_MAX_BYTES && std::fgetc(f) != EOF;
    // The last line may lack a newline. After a file that ends in one, line is empty here and adds
    // nothing.
    if (!book.cut && !overLong) addBookLine(line, p, book);
    // The stream's error state has to be read before fclose. On EIO the book may already hold
    // lines from the part that was read.
    error = std::ferror(f) ? EIO : 0;
    std::fclose(f);
    return error;
}

bool makeOpening(Random& rng, const OpeningBook& book, Position& p) {
    for (int attempt = 0; attempt < OPENING_TRIES; attempt++) {
        int plies;
        if (book.fens.empty()) {
            setupPosition(p, START_FEN);
            // Eight plies leave White to move and nine leave Black, so both sides occur.
            plies = 8 + rng.below(2);
        } else {
            setupPosition(p, book.fens[size_t(rng.below(int(book.fens.size())))].c_str());
            plies = BOOK_EXTRA_PLIES;
        }
        bool ok = true;
        // The first ply without a legal move ends the attempt, and the search is then skipped.
        for (int i = 0; i < plies && ok; i++) ok = randomPly(rng, p);
        if (ok && balanced(p)) return true;
    }
    return false;
}

namespace {

// The next blank-separated word, whatever its length.
std::string nextWord(const char*& s) {
    // At the end of the text this returns an empty word and s stays on the terminator, which
    // callers take as the end of the arguments.
    s = skipBlanks(s);
    const char* end = s;
    while (*end && !isBlank(*end)) end++;
    std::string word(s, end);
    s = end;
    return word;
}

// A word as a message quotes it: long ones cut short.
std::string shown(const std::string& word) { return word.size() <= 40 ? word : word.substr(0, 37) + "..."; }

bool allDigits(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

int runGenfens(const char* args) {
    const char* s = args;
    nextWord(s); // "genfens"
    uint64_t count = 0, seed = 0;
    std::string word = nextWord(s);
    if (!parseUnsigned(word.c_str(), count) || count == 0 || count > GENFENS_MAX_COUNT) {
        std::printf("info string genfens: the count must be a number from 1 to %llu, not \"%s\"\n",
                    (unsigned long long)GENFENS_MAX_COUNT, shown(word).c_str());
        return 1;
    }
    std::string bookPath;
    for (;;) {
        word = nextWord(s);
        if (word.empty()) break;
        if (word == "seed") {
            word = nextWord(s);
            if (!parseUnsigned(word.c_str(), seed)) {
                // Digits that fail to parse can only be too large, such as 18446744073709551616;
                // anything else, a missing word included, gets the second message.
                std::printf(allDigits(word) ? "info string genfens: the seed %s is too large: at most 2^64-1\n"
                                            : "info string genfens: the seed must be a whole number from 0 to "
                                              "2^64-1, not \"%s\"\n",
                            shown(word).c_str());
                return 1;
            }
        } else if (word == "book") {
            // A missing name leaves the path empty, which means the start position, just as "None"
            // does.
            bookPath = nextWord(s);
            if (bookPath == "None" || bookPath == "none") bookPath.clear();
        } else {
            std::printf("info string genfens: unknown word \"%s\" ignored\n", shown(word).c_str());
        }
    }
    OpeningBook book;
    if (!bookPath.empty()) {
        const int error = loadOpeningBook(bookPath.c_str(), book);
        if (error != 0) {
            std::printf("info string genfens: cannot read the book %s: %s\n", bookPath.c_str(), fileErrorText(error));
            return 1;
        }
        if (book.fens.empty()) {
            std::printf("info string genfens: the book %s holds no usable position\n", bookPath.c_str());
            return 1;
        }
        // On the error stream, which match tools do not read as openings.
        if (book.cut)
            std::fprintf(stderr, "genfens: the book %s is read up to its first %llu MiB only\n", bookPath.c_str(),
                         (unsigned long long)(BOOK_MAX_BYTES >> 20));
    }
    // The table keeps this size after the command returns.
    if (hashTableMb() != GENFENS_HASH_MB && !resizeHashTable(GENFENS_HASH_MB)) {
        std::printf("info string genfens: no memory for the table\n");
        return 1;
    }
    // One generator serves the whole run, so each opening depends on the draws of those before it,
    // rejected attempts included.
    Random rng{mixSeed(seed, 0x67656E66656E73ULL)};
    static Position p;
    char fen[FEN_SIZE];
    for (uint64_t i = 0; i < count; i++) {
        if (!makeOpening(rng, book, p)) {
            // Openings already printed stay valid output; only the exit status and this line tell
            // that the run fell short.
            std::printf("info string genfens: no balanced opening found after %d tries\n", OPENING_TRIES);
            return 1;
        }
        formatFen(p, fen);
        std::printf("info string genfens %s\n", fen);
    }
    std::fflush(stdout);
    return 0;
}
