/*
 * Turns PGN text into the opening book and checks what the book then holds and how it follows
 * play. Text goes through a temporary stream into loadBookFrom, and the tests read the outcome
 * from globals: bookCount per engine colour, bookSide and bookMoves per slot, game and engineSide.
 * Because these globals outlive a test, every test loads a book, or loads none on purpose, before
 * it looks at them. The later tests also play moves on the shared game and watch the counts
 * shrink, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/game.h"
#include "game/game_support.h"
#include "game/settings.h"

namespace {

// Loads the book from a text, as if it were the book file.
void loadText(const std::string& text) {
    // The tables must be ready before loading, because the moves in the text are checked for
    // legality as they are read.
    ensureTables();
    FILE* f = std::tmpfile();
    // A failed ASSERT returns from this helper only; the calling test goes on and its own checks
    // then run on the earlier book.
    ASSERT_NE(f, nullptr);
    // Writing by size rather than up to a terminator lets a text with zero bytes reach the loader
    // whole.
    std::fwrite(text.data(), 1, text.size(), f);
    // The stream stands at its end after the write; without the rewind the loader would read
    // nothing.
    std::rewind(f);
    loadBookFrom(f);
    std::fclose(f);
}

// The Result tag and a result inside the moves are separate: callers write the latter themselves.
// So "1. e4 *" under a "1-0" tag still counts as a win. The closing blank line lets games be
// joined by plain concatenation.
std::string pgnGame(const char* white, const char* black, const char* result, const char* moves) {
    return std::string("[Event \"Casual\"]\n[White \"") + white + "\"]\n[Black \"" + black +
           "\"]\n[Result \"" + result + "\"]\n\n" + moves + "\n\n";
}

// The stored line of a slot as coordinate text.
std::string line(int g) {
    std::string s;
    // A zero move ends a shorter line; a full line has no such end mark, so the BOOK_PLIES bound
    // must be tested first.
    for (int k = 0; k < BOOK_PLIES && bookMoves[g][k]; k++) {
        if (k) s += ' ';
        s += moveText(bookMoves[g][k]);
    }
    return s;
}

// The name carries a version here, while other cases use the bare "Zandorth"; both are expected to
// count as the engine.
const char* const NAME = "Zandorth 5.10.5";

// One text with the book expected from it. The two counts are by the colour the engine had, and
// slot 0 is the first game kept, whichever colour that was.
struct BookCase {
    const char* what;
    std::string pgn;
    int white, black;  // bookCount after loading
    const char* first; // the line of slot 0 ("" when slot 0 holds nothing)
};

// Loads the case's text and checks the games kept and the line of slot 0.
void expectBook(const BookCase& c) {
    loadText(c.pgn);
    EXPECT_EQ(bookCount[0], c.white) << c.what;
    EXPECT_EQ(bookCount[1], c.black) << c.what;
    // With no game kept, the contents of slot 0 are left unchecked, so the empty text in such
    // cases is only a filler.
    if (c.white + c.black) {
        EXPECT_EQ(line(0), c.first) << c.what;
    }
}

TEST(Book, KeepsTheEngineGamesByTagAndResult) {
    // As White the engine must have won for its game to be kept; as Black a draw is enough. An
    // illegal move cuts the line but keeps what came before: "1. e4 e5 2. Ke3" leaves two plies.
    // If the very first move is illegal, nothing is left to store and the game takes no slot.
    const BookCase cases[] = {
        {"engine White, won", pgnGame(NAME, "Other", "1-0", "1. e4 e5 2. Nf3 Nc6 1-0"), 1, 0, "e2e4 e7e5 g1f3 b8c6"},
        {"engine White, drawn", pgnGame(NAME, "Other", "1/2-1/2", "1. e4 e5 2. Nf3 Nc6 1/2-1/2"), 0, 0, ""},
        {"engine White, lost", pgnGame(NAME, "Other", "0-1", "1. e4 e5 2. Nf3 Nc6 0-1"), 0, 0, ""},
        {"engine Black, drawn", pgnGame("Other", NAME, "1/2-1/2", "1. e4 e5 2. Nf3 Nc6 1/2-1/2"), 0, 1,
         "e2e4 e7e5 g1f3 b8c6"},
        {"engine Black, lost", pgnGame("Other", NAME, "1-0", "1. e4 e5 2. Nf3 Nc6 1-0"), 0, 0, ""},
        {"engine Black, won", pgnGame("Other", NAME, "0-1", "1. e4 e5 2. Nf3 Nc6 0-1"), 0, 1, "e2e4 e7e5 g1f3 b8c6"},
        {"other players", pgnGame("Other", "Someone", "1-0", "1. e4 e5 2. Nf3 Nc6 1-0"), 0, 0, ""},
        {"numbers joined", pgnGame(NAME, "Other", "1-0", "1.e4 e5 2.Nf3 Nc6 1-0"), 1, 0, "e2e4 e7e5 g1f3 b8c6"},
        {"last move with a blank after it", pgnGame(NAME, "Other", "1-0", "1. e4 e5 2. Nf3"), 1, 0, "e2e4 e7e5 g1f3"},
        {"last token with no blank after it", pgnGame(NAME, "Other", "1-0", "1.e4 e5 2.Nf3"), 1, 0, "e2e4 e7e5 g1f3"},
        {"Black move missing", pgnGame(NAME, "Other", "1-0", "1. e4 *"), 1, 0, "e2e4"},

        {"illegal move ends the line", pgnGame(NAME, "Other", "1-0", "1. e4 e5 2. Ke3 Nc6 1-0"), 1, 0, "e2e4 e7e5"},
        {"castling and checks", pgnGame(NAME, "Other", "1-0", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. O-O Bc5 5. Bxf7+ Kxf7 1-0"),
         1, 0, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5 c4f7 e8f7"},
        {"first move illegal", pgnGame(NAME, "Other", "1-0", "1. e5 e6 1-0"), 0, 0, ""},

        // A game whose tags have no move line must not hand its side to the next game.
        {"tags without moves", "[White \"Zandorth\"]\n[Result \"1-0\"]\n\n" + pgnGame("Other", "Someone", "1-0", "1. d4 d5 1-0"),
         0, 0, ""},
    };
    for (const BookCase& c : cases) {
        expectBook(c);
        // The book is switched on only if at least one game was kept.
        EXPECT_EQ(game.bookActive != 0, c.white + c.black > 0) << c.what;
        // Whatever the text held, loading must leave the game at the start with White to move,
        // ready for play.
        EXPECT_EQ(gamePly(game), 0) << c.what;
        EXPECT_EQ(game.sideToMove, WHITE) << c.what;
        EXPECT_EQ(engineSide, 1) << c.what;
    }
}

// A game counts by all its tags, whatever their order, and only when it starts from the
// start position in standard chess.
TEST(Book, ReadsEachGameInItsContext) {
    const std::string e4 = "1. e4 e5 2. Nf3 Nc6";
    // Ends each tag with a line feed and adds the blank line that parts tags from moves, so a case
    // controls both the choice and the order of its tags.
    auto tags = [](std::initializer_list<const char*> lines) {
        std::string t;
        for (const char* l : lines) t += std::string(l) + "\n";
        return t + "\n";
    };
    // The position after 1. e4 e5. The moves that follow it, Nf3 and Nc6, are also legal from the
    // start position, so a loader that ignored the FEN would store them as a first move and reply,
    // and the count would show it.
    const char* const AFTER_E4_E5 = "[FEN \"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2\"]";
    const BookCase cases[] = {
        {"a loss with its result first", tags({"[Result \"0-1\"]", "[White \"Zandorth\"]", "[Black \"Other\"]"}) + e4 + " 0-1",
         0, 0, ""},
        {"a win with its result first", tags({"[Result \"1-0\"]", "[Black \"Other\"]", "[White \"Zandorth\"]"}) + e4 + " 1-0",
         1, 0, "e2e4 e7e5 g1f3 b8c6"},
        {"a loss as Black with its result first", tags({"[Result \"1-0\"]", "[White \"Other\"]", "[Black \"Zandorth\"]"}) + e4,
         0, 0, ""},
        {"a draw as Black with its result first", tags({"[Result \"1/2-1/2\"]", "[Black \"Zandorth\"]"}) + e4, 0, 1,
         "e2e4 e7e5 g1f3 b8c6"},
        {"a set-up position", tags({"[White \"Zandorth\"]", "[Result \"1-0\"]", "[SetUp \"1\"]", AFTER_E4_E5}) +
                                  "2. Nf3 Nc6 1-0", 0, 0, ""},
        {"a set-up position, its FEN first", tags({AFTER_E4_E5, "[SetUp \"1\"]", "[White \"Zandorth\"]", "[Result \"1-0\"]"}) +
                                             "2. Nf3 Nc6 1-0", 0, 0, ""},
        {"the start position set up", tags({"[White \"Zandorth\"]", "[Result \"1-0\"]", "[SetUp \"1\"]",
                                            "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]"}) + e4,
         1, 0, "e2e4 e7e5 g1f3 b8c6"},
        {"another variant", tags({"[White \"Zandorth\"]", "[Result \"1-0\"]", "[Variant \"Chess960\"]"}) + e4, 0, 0, ""},
        {"standard named", tags({"[Variant \"Standard\"]", "[White \"Zandorth\"]", "[Result \"1-0\"]"}) + e4, 1, 0,
         "e2e4 e7e5 g1f3 b8c6"},
        // The next game takes the slot that a skipped one leaves.
        {"a skipped game, then one kept", tags({"[White \"Zandorth\"]", "[Result \"1-0\"]", "[Variant \"Atomic\"]"}) + e4 +
                                               " 1-0\n\n" + pgnGame(NAME, "Other", "1-0", "1. d4 d5 1-0"),
         1, 0, "d2d4 d7d5"},
    };
    for (const BookCase& c : cases) {
        expectBook(c);
    }
}

// Lines end at LF, CR LF or a lone CR, whichever the file was written with.
TEST(Book, ReadsEveryLineEnd) {
    // The first game breaks its moves across two lines, so the line end is tested between moves as
    // well as between tags. The second, with the engine as Black and the result "*", is expected
    // to be kept too.
    std::string lf = pgnGame(NAME, "Other", "1-0", "1. e4 e5\n2. Nf3 Nc6 1-0") + pgnGame("Other", NAME, "*", "1. d4 d5 *");
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (char c : lf) text += c == '\n' ? std::string(end) : std::string(1, c);
        loadText(text);
        // The message gives the codes of the first two characters, the terminator counting as 0:
        // LF prints "100", CR LF "1310" and a lone CR "130".
        EXPECT_EQ(bookCount[0], 1) << int(end[0]) << int(end[1]);
        EXPECT_EQ(bookCount[1], 1);
        EXPECT_EQ(line(0), "e2e4 e7e5 g1f3 b8c6");
        EXPECT_EQ(line(1), "d2d4 d7d5");
    }
}

// Standard movetext as interfaces write it: the moves are the same as from plain text.
TEST(Book, ReadsTheMovetextThatInterfacesWrite) {
    const char* const FOUR = "e2e4 e7e5 g1f3 b8c6";
    // Only the movetext varies; the tags are those of a White win throughout, so one game is
    // expected in every case and slot 0 can be compared without a guard.
    struct MovetextCase { const char* what; const char* moves; const char* line; };
    const MovetextCase cases[] = {
        {"moves over several lines", "1. e4 e5\n2. Nf3\nNc6 1-0", FOUR},
        {"a comment after every move", "1. e4 {+0.18/14} e5 {-0.10/13 0.5} 2. Nf3 {+0.20/14 0.3}\nNc6 1-0", FOUR},
        {"a comment before the moves", "{Opening: king's pawn} 1. e4 e5 2. Nf3 Nc6 1-0", FOUR},
        {"a comment over several lines", "1. e4 {a long\n\ncomment [with 2. d4]} e5 2. Nf3 Nc6 1-0", FOUR},
        {"a comment after a semicolon", "1. e4 ; 1... c5 is the other try\ne5 2. Nf3 Nc6 1-0", FOUR},
        {"annotation glyphs", "1. e4 $1 e5 $14 2. Nf3 $2$3 Nc6 1-0", FOUR},
        {"suffix annotations", "1. e4! e5?! 2. Nf3!! Nc6?? 1-0", FOUR},
        {"variations skipped", "1. e4 (1. d4 d5 (1... Nf6 2. c4) 2. c4) e5 2. Nf3 (2. f4) Nc6 1-0", FOUR},
        {"move numbers in every form", "1.e4 {c} 1...e5 2. Nf3 2... Nc6 3 . Bb5 1-0", "e2e4 e7e5 g1f3 b8c6 f1b5"},
        {"the result ends the game", "1. e4 e5 1-0 2. Nf3 Nc6", "e2e4 e7e5"},
        {"a result in a comment does not", "1. e4 {1-0} e5 2. Nf3 Nc6 1-0", FOUR},
        {"an escape line", "%a note for programs\n1. e4 e5 2. Nf3 Nc6 1-0", FOUR},
        {"castling with zeros", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. 0-0 1-0", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1"},
        {"stray brackets and braces", "1. e4 } e5 ] 2. Nf3 [ Nc6 1-0", FOUR},
        {"a misspelt move ends the line", "1. e4 e5 2. Nf3 {c} Nx6 3. Bb5 1-0", "e2e4 e7e5 g1f3"},
    };
    for (const MovetextCase& c : cases) {
        loadText(pgnGame(NAME, "Other", "1-0", c.moves));
        EXPECT_EQ(bookCount[0], 1) << c.what;
        EXPECT_EQ(line(0), c.line) << c.what;
    }
}

// Three games fill slots 0 to 2. The second loses d5 to its open comment and keeps just d2d4, yet
// the third is still read in full.
TEST(Book, GamesEndAtTheirResultOrAtTheNextTags) {
    // A game without a result ends at the next tags; an unclosed comment ends there too, and
    // moves after a result belong to no game.
    loadText(pgnGame(NAME, "a", "1-0", "1. e4 e5") + pgnGame("b", NAME, "0-1", "1. d4 {open comment d5") +
             pgnGame("c", NAME, "1/2-1/2", "1. c4 c5 1/2-1/2 2. Nc3") + "2. Nf3 Nc6 1-0\n");
    EXPECT_EQ(bookCount[0], 1);
    EXPECT_EQ(bookCount[1], 2);
    EXPECT_EQ(line(0), "e2e4 e7e5");
    EXPECT_EQ(line(1), "d2d4");
    EXPECT_EQ(line(2), "c2c4 c7c5");
    // A bookSide of 2 marks a free slot, so the loose "2. Nf3 Nc6" at the end, legal from the
    // start position, has not become a fourth game.
    EXPECT_EQ(bookSide[3], 2);
}

TEST(Book, StoresAtMostThirtyTwoPliesAndFillsSlotsInOrder) {
    // Twenty moves over several lines, as interfaces wrap them.
    std::string dance;
    // Knights go out on odd moves and back on even ones, which gives legal moves for any length.
    // Twenty moves make 40 plies, 8 more than a slot stores, with a line break after every third
    // move.
    for (int n = 1; n <= 20; n++)
        dance += std::to_string(n) + (n % 2 ? ". Nf3 Nf6" : ". Ng1 Ng8") + (n % 3 ? " " : "\n");
    // The first game has no engine in it and takes no slot, so the long game lands in slot 0 and
    // the last one in slot 1.
    loadText(pgnGame("Other", "Someone", "1-0", "1. c4 c5 1-0") + pgnGame(NAME, "Other", "1-0", dance.c_str()) +
             pgnGame("Other", NAME, "0-1", "1. d4 d5 0-1"));
    EXPECT_EQ(bookCount[0], 1);
    EXPECT_EQ(bookCount[1], 1);
    EXPECT_EQ(bookSide[0], 0);
    EXPECT_EQ(bookSide[1], 1);
    EXPECT_EQ(bookSide[2], 2);
    std::string expect;
    // Eight rounds of four plies are the 32 that fit.
    for (int k = 0; k < 8; k++) expect += k ? " g1f3 g8f6 f3g1 f6g8" : "g1f3 g8f6 f3g1 f6g8";
    EXPECT_EQ(line(0), expect);
    EXPECT_EQ(line(1), "d2d4 d7d5");
}

TEST(Book, NoFileMeansNoBook) {
    ensureTables();
    // Stale values are planted here and in engineSide, so the checks below pass only if loading
    // with no file really resets both.
    bookCount[0] = 3;
    engineSide = -1;
    loadBookFrom(nullptr);
    EXPECT_EQ(bookCount[0] + bookCount[1], 0);
    EXPECT_FALSE(game.bookActive);
    EXPECT_EQ(engineSide, 1);
    EXPECT_EQ(bookMove(WHITE, 0), 0);
}

TEST(Book, HostileFileIsReadSafely) {
    std::string junk;
    // As 131 is odd, every 256 steps produce each byte value once, so the 3000 bytes include
    // zeros, brackets and line ends.
    for (int i = 0; i < 3000; i++) junk += char((i * 131 + 7) % 256);
    const std::string q600(600, 'Q');
    // There is no Result tag here, and such a game is still expected to be kept for White.
    const std::string engine = "[White \"Zandorth\"]\n\n";
    // Damaged text costs only what it touches: the moves before it stay, and a game with no
    // readable first move takes no slot. In the long-line case "%" and 253 letters fill exactly
    // 254 characters, so "1. d4 d5" is the tail to be dropped. The zero-byte case passes its
    // length, 21, because the string would otherwise end at the zero.
    const BookCase cases[] = {
        {"binary bytes", junk, 0, 0, ""},
        {"long tag and value", "[" + q600 + " \"" + q600 + "\"]\n" + engine + "1. e4 e5\n", 1, 0, "e2e4 e7e5"},
        {"long engine value", "[White \"Zandorth" + q600 + "\"]\n[Result \"1-0\"]\n\n1. e4 e5\n", 1, 0, "e2e4 e7e5"},
        {"long move token", engine + "1. " + std::string(100, 'e') + "4 e5\n", 0, 0, ""},
        {"long move number", engine + "1." + std::string(300, '.') + " e5 \n", 0, 0, ""},
        {"long joined token", engine + "1." + std::string(80, 'N') + "f3 e5 \n", 0, 0, ""},
        {"move line past the buffer", engine + "1. e4 e5 " + std::string(500, ' ') + "2. Nf3 Nc6\n", 1, 0, "e2e4 e7e5"},
        {"long move line", engine + "1. e4 e5 2. Nf3 Nc6 " + std::string(400, '7') + " 3. Bc4\n", 1, 0,
         "e2e4 e7e5 g1f3 b8c6"},
        {"tag without value", "[White\n[\n\n1. e4 e5\n", 0, 0, ""},
        {"bare number", engine + "1.\n", 0, 0, ""},
        {"number and blank at the end of the file", engine + "1. ", 0, 0, ""},
        // The first 254 characters are the line: the tail of a longer one never reads as moves.
        {"tail of a long line", engine + "%" + std::string(253, 'x') + "1. d4 d5\n1. e4 e5\n", 1, 0, "e2e4 e7e5"},
        {"zero byte in the line", engine + std::string("1. e4 e5\0 2. Nf3 Nc6\n", 21), 1, 0, "e2e4 e7e5"},
        {"dots and signs", engine + "1.e4.e5.Nf3 x 1-0\n", 1, 0, "e2e4"},
    };
    for (const BookCase& c : cases) {
        expectBook(c);
        EXPECT_EQ(gamePly(game), 0) << c.what;
    }
}

TEST(Book, StopsAfterTheLastSlot) {
    std::string text;
    // Twenty games more than there are slots, each good enough to be kept, so only the slot limit
    // can hold the count down.
    for (int i = 0; i < BOOK_GAMES + 20; i++) text += "[White \"Zandorth\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n";
    loadText(text);
    EXPECT_EQ(bookCount[0], BOOK_GAMES);
}

// Takes no board, so call it only once the moves before it have been played. A failed lookup is
// reported but the zero is still returned and the test goes on.
Move mv(const char* text) {
    Move m = legalMove(text);
    EXPECT_NE(m, 0) << text;
    return m;
}

TEST(Book, FollowsTheGameAndSwitchesOffWhenItLeaves) {
    // Slots 0 and 1 hold the White games, e2e4 and d2d4, and slot 2 the Black game that answers
    // e2e4 with c7c5.
    loadText(pgnGame(NAME, "a", "1-0", "1. e4 e5 2. Nf3 Nc6 1-0") + pgnGame(NAME, "b", "1-0", "1. d4 d5 2. c4 e6 1-0") +
             pgnGame("c", NAME, "1/2-1/2", "1. e4 c5 2. Nf3 d6 1/2-1/2"));
    ASSERT_EQ(bookCount[0], 2);
    ASSERT_EQ(bookCount[1], 1);

    // Both White games get chosen for some tick count, and nothing else.
    bool sawE4 = false, sawD4 = false;
    // The second argument picks among the games that fit, so a run of 64 values must bring up both
    // first moves.
    for (uint64_t t = 0; t < 64; t++) {
        std::string m = moveText(bookMove(WHITE, t));
        sawE4 |= m == "e2e4";
        sawD4 |= m == "d2d4";
        ASSERT_TRUE(m == "e2e4" || m == "d2d4") << m;
    }
    EXPECT_TRUE(sawE4 && sawD4);

    // Drops the d2d4 game: the White count falls from 2 to 1 and its slot is marked free, while
    // the other slots stay where they are.
    playMove(mv("e2e4"));
    EXPECT_EQ(bookCount[0], 1);
    EXPECT_EQ(bookCount[1], 1);
    EXPECT_EQ(bookSide[1], 2);
    // Slot 0 also has a reply here, e7e5, but it is a White game; a request for Black is answered
    // from Black games only.
    EXPECT_EQ(moveText(bookMove(BLACK, 5)), "c7c5");

    playMove(mv("e7e5")); // leaves the Black game
    EXPECT_EQ(bookCount[1], 0);
    EXPECT_EQ(moveText(bookMove(WHITE, 9)), "g1f3");
    EXPECT_TRUE(game.bookActive);

    playMove(mv("g1f3"));
    playMove(mv("b8c6")); // the last stored move: the game has nothing more to give
    EXPECT_EQ(bookCount[0], 0);
    // This call must come before the next check, since it is the failed request that switches the
    // book off.
    EXPECT_EQ(bookMove(WHITE, 0), 0);
    EXPECT_FALSE(game.bookActive);
}

TEST(Book, OpponentLeavingTheLineEmptiesTheBook) {
    loadText(pgnGame(NAME, "a", "1-0", "1. e4 e5 2. Nf3 Nc6 1-0") + pgnGame("c", NAME, "1/2-1/2", "1. e4 c5 2. Nf3 d6 1/2-1/2"));
    // Neither stored game starts with d2d3, so one move empties both counts.
    playMove(mv("d2d3"));
    EXPECT_EQ(bookCount[0] + bookCount[1], 0);
    EXPECT_TRUE(game.bookActive); // until the engine next asks
    EXPECT_EQ(bookMove(BLACK, 0), 0);
    EXPECT_FALSE(game.bookActive);
}

} // namespace
