#include "datagen/openings.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "datagen/nodesearch.h"
#include "movegen/generate.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "search/draw.h"
#include "search/tt.h"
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
    p.keyHistory[gamePly(p)] = fullKey(p, p.sideToMove);
    return true;
}

bool balanced(Position& p) {
    MoveList list;
    generateLegal(p, p.sideToMove, list);
    if (list.count == 0 || isDraw(p, fullKey(p, p.sideToMove), 2) != NO_DRAW) return false;
    markHashUsed();
    clearHashTable();
    NodeSearchResult r;
    if (!searchByNodes(p, OPENING_SOFT_NODES, OPENING_HARD_NODES, r)) return false;
    return r.score >= -OPENING_MAX_SCORE && r.score <= OPENING_MAX_SCORE;
}

} // namespace

bool loadOpeningBook(const char* path, OpeningBook& book) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    Position p;
    while (std::getline(in, line)) {
        // EPD: board, side, castling, en passant, then operations; a FEN's two counts are
        // taken when they are numbers.
        char fields[6][100];
        const char* s = line.c_str();
        int n = 0;
        for (; n < 6; n++) {
            s = copyWord(s, fields[n], sizeof fields[n]);
            if (!fields[n][0]) break;
        }
        if (n < 4) continue;
        std::string fen = std::string(fields[0]) + " " + fields[1] + " " + fields[2] + " " + fields[3];
        int a, b;
        if (n == 6 && parseInt(fields[4], a) && parseInt(fields[5], b) && a >= 0 && b >= 1)
            fen += std::string(" ") + fields[4] + " " + fields[5];
        else
            fen += " 0 1";
        if (setupPosition(p, fen.c_str())) book.fens.push_back(fen);
    }
    return !in.bad();
}

bool makeOpening(Random& rng, const OpeningBook& book, Position& p) {
    for (int attempt = 0; attempt < OPENING_TRIES; attempt++) {
        int plies;
        if (book.fens.empty()) {
            setupPosition(p, START_FEN);
            plies = 8 + rng.below(2);
        } else {
            setupPosition(p, book.fens[size_t(rng.below(int(book.fens.size())))].c_str());
            plies = BOOK_EXTRA_PLIES;
        }
        bool ok = true;
        for (int i = 0; i < plies && ok; i++) ok = randomPly(rng, p);
        if (ok && balanced(p)) return true;
    }
    return false;
}

int runGenfens(const char* args) {
    char word[64];
    const char* s = copyWord(args, word, sizeof word); // "genfens"
    uint64_t count = 0, seed = 0;
    s = copyWord(s, word, sizeof word);
    if (!parseUnsigned(word, count) || count == 0 || count > 100000000) {
        std::printf("info string genfens: the count must be a number from 1 to 100000000, not \"%s\"\n", word);
        return 1;
    }
    std::string bookPath;
    for (;;) {
        s = copyWord(s, word, sizeof word);
        if (!word[0]) break;
        if (std::strcmp(word, "seed") == 0) {
            s = copyWord(s, word, sizeof word);
            if (!parseUnsigned(word, seed)) {
                std::printf("info string genfens: the seed must be a whole number from 0 to 2^64-1, not \"%s\"\n", word);
                return 1;
            }
        } else if (std::strcmp(word, "book") == 0) {
            // The path is the rest of the word, whatever its length.
            s = skipBlanks(s);
            const char* end = s;
            while (*end && !isBlank(*end)) end++;
            bookPath.assign(s, end);
            s = end;
            if (bookPath == "None" || bookPath == "none") bookPath.clear();
        } else {
            std::printf("info string genfens: unknown word \"%s\" ignored\n", word);
        }
    }
    OpeningBook book;
    if (!bookPath.empty()) {
        if (!loadOpeningBook(bookPath.c_str(), book)) {
            std::printf("info string genfens: cannot read the book %s\n", bookPath.c_str());
            return 1;
        }
        if (book.fens.empty()) {
            std::printf("info string genfens: the book %s holds no usable position\n", bookPath.c_str());
            return 1;
        }
    }
    if (hashTableMb() != GENFENS_HASH_MB && !resizeHashTable(GENFENS_HASH_MB)) {
        std::printf("info string genfens: no memory for the table\n");
        return 1;
    }
    Random rng{mixSeed(seed, 0x67656E66656E73ULL)};
    static Position p;
    char fen[FEN_SIZE];
    for (uint64_t i = 0; i < count; i++) {
        if (!makeOpening(rng, book, p)) {
            std::printf("info string genfens: no balanced opening found after %d tries\n", OPENING_TRIES);
            return 1;
        }
        formatFen(p, fen);
        std::printf("info string genfens %s\n", fen);
    }
    std::fflush(stdout);
    return 0;
}
