// The opening book loader on arbitrary file contents, then a game that follows the book.
#include <cstdint>
#include <cstdio>

#include "game/game.h"
#include "harness.h"
#include "game/gameend.h"

// What an input leaves behind is harmless to the next: loadBookFrom replaces the whole book
// and sets up the start position, nothing here searches (so the table, the clock and the
// limits are never read), and the draw test of playMove reads only keys that this input's
// moves wrote above the start position's ply 0.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzStartup();
    return 0;
}

namespace {

// Every stored line replays as legal moves from the start position, and the counts agree
// with the side marks.
void checkBookTables() {
    int count[2] = {0, 0};
    for (int g = 0; g < BOOK_GAMES; ++g) {
        const int s = bookSide[g];
        CHECK(s >= 0 && s <= 2, "bookSide outside 0..2");
        if (s == 2) continue;
        count[s]++;
        CHECK(bookMoves[g][0] != 0, "a retained game without a first move");
        CHECK(setupGame(START_FEN, 0), "start position refused");
        for (int k = 0; k < BOOK_PLIES && bookMoves[g][k]; ++k) {
            MoveList list;
            generateLegal(game, k & 1, list);
            CHECK(inList(list, bookMoves[g][k]), "a book move that is not legal");
            makeMove(game, bookMoves[g][k], k & 1);
        }
    }
    CHECK(count[0] == bookCount[0] && count[1] == bookCount[1], "bookCount disagrees with bookSide");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputRun run;
    FILE* f = size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : nullptr;
    loadBookFrom(f);
    if (f) std::fclose(f);
    checkBoard();
    CHECK(game.sideToMove == WHITE && gamePly(game) == 0 && game.occupied == 0xFFFF00000000FFFFULL, "not the start position");
    CHECK(game.bookActive == (bookCount[0] + bookCount[1] > 0), "bookActive disagrees with the counts");
    checkBookTables();

    // Reload (the replay above moved the board), then play book moves for both sides while
    // the book has them, as the engine does when it plays itself.
    f = size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : nullptr;
    loadBookFrom(f);
    if (f) std::fclose(f);
    uint64_t t = size ? data[0] : 0;
    for (int ply = 0; ply < BOOK_PLIES + 2 && game.bookActive; ++ply) {
        const Move m = bookMove(game.sideToMove, t++);
        if (!m) break;
        MoveList list;
        generateLegal(game, game.sideToMove, list);
        CHECK(inList(list, m), "bookMove gave an illegal move");
        playMove(m);
        checkBoard();
        CHECK(bookCount[0] >= 0 && bookCount[1] >= 0, "negative bookCount");
    }
    return 0;
}
