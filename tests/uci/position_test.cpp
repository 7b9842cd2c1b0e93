// "position" and "ucinewgame": the game they leave, and the game a refused command keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/game.h"
#include "game/book.h"
#include "position/board_support.h"
#include "position/fen.h"
#include "search/draw.h"
#include "search/search.h"
#include "uci/position.h"

namespace {

// Everything a position command may change.
struct Game {
    std::string fen;
    int setup;
    // The whole array is kept, slots past the current ply included, so a stray key written by a
    // refused command shows up too.
    uint64_t keys[GAME_PLIES];
};

Game gameState() {
    Game g{currentFen(), game.setupPly, {}};
    std::memcpy(g.keys, game.keyHistory, sizeof game.keyHistory);
    return g;
}

bool sameGame(const Game& a, const Game& b) {
    return a.fen == b.fen && a.setup == b.setup && std::memcmp(a.keys, b.keys, sizeof a.keys) == 0;
}

// Knights go out and back, so four plies restore the placement with no capture or pawn move. Each
// move has a blank before it, which lets the result follow "moves" directly.
std::string shuffle(int plies) {
    static const char* const MOVES[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string s;
    for (int i = 0; i < plies; i++) s += std::string(" ") + MOVES[i % 4];
    return s;
}

// The stream is opened for reading only, so the cast never leads to a write into the literal. The
// book is kept only after loading, because later position commands start from the kept one.
void loadTestBook(const char* text) {
    FILE* f = fmemopen(const_cast<char*>(text), std::strlen(text), "r");
    loadBookFrom(f);
    if (f) std::fclose(f);
    keepLoadedBook();
}

} // namespace

TEST(UciPosition, MovesArePlayedFromTheStartOrTheFen) {
    initEngineTables();
    struct Case { const char* args; const char* fen; };
    // The counters are checked too: castling on both sides turns "0 1" into "2 2", while a
    // promotion leaves the halfmove count at 0. After e2e4 the FEN names e3 although no black pawn
    // can take there.
    const Case cases[] = {
        {"startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"startpos moves e2e4 e7e5 g1f3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {"  startpos   moves  e2e4\t", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
        {"fen 8/4P3/8/8/8/8/8/k6K w - - 0 1 moves E7E8N", "4N3/8/8/8/8/8/8/k6K b - - 0 1"},
        {"fen 8/8/8/8/8/8/8/k6K w - - 0 1 moves", "8/8/8/8/8/8/8/k6K w - - 0 1"},
        {"fen rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3 moves d4e3",
         "rnbqkbnr/ppp1pppp/8/8/8/4p3/PPPP1PPP/RNBQKBNR w KQkq - 0 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_TRUE(setUciPosition(c.args));
        EXPECT_EQ(currentFen(), c.fen);
    }
}

TEST(UciPosition, RefusedCommandsKeepTheGame) {
    initEngineTables();
    // Several lists begin with legal moves and fail only later, so a refusal must also leave no
    // trace of the moves before the bad one. The last list is one ply too long.
    const std::string refused[] = {
        "",
        "nonsense",
        "fen 8/8/8/8/8/8/8/8 w - - 0 1",          // no kings
        "fen 8/8/8/8/8/8/8/k6K w - - 0 1 moves h1h3",
        "startpos moves e2e4 e7e5 e1e2 e8e7 e2e3 e7e7",
        "startpos moves e2e4 0000",
        "startpos moves e2e4e5",
        "startpos moves e7e8q",
        "startpos moves" + shuffle(lastListPly() + 1),
    };
    // A game other than the start position, so that a refused command which merely reset the board
    // would be noticed.
    ASSERT_TRUE(setUciPosition("startpos moves d2d4 d7d5"));
    const Game before = gameState();
    for (const std::string& args : refused) {
        SCOPED_TRACE(args.substr(0, 60));
        EXPECT_FALSE(setUciPosition(args.c_str()));
        EXPECT_TRUE(sameGame(gameState(), before)) << currentFen();
    }
}

TEST(UciPosition, TheLongestListFitsAndKeepsEveryKey) {
    initEngineTables();
    const std::string all = "startpos moves" + shuffle(lastListPly());
    ASSERT_TRUE(setUciPosition(all.c_str()));
    // The FEN expected below has White to move at move 449, which is 448 * 2 = 896 plies, a
    // multiple of four. Its halfmove count is held at 127 rather than wrapped, as 896 modulo 128
    // would give 0.
    EXPECT_EQ(gamePly(game), lastListPly());
    // The shuffle comes back to the start position every four plies: every one of those
    // positions is in the history the draw test reads.
    EXPECT_EQ(currentFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 127 449");
    EXPECT_EQ(game.keyHistory[lastListPly()], game.keyHistory[lastListPly() - 4]);
    // Together these two lines pin lastListPly() to exactly GAME_PLIES - MAX_PLY: a search MAX_PLY
    // - 1 plies deeper still writes its key to the last slot.
    EXPECT_GT(lastListPly() + MAX_PLY, GAME_PLIES - 1); // no room for one more ply of search
    EXPECT_LE(lastListPly() + MAX_PLY - 1, GAME_PLIES - 1);
}

TEST(UciPosition, TheDrawTestSeesARepetitionOfTheList) {
    initEngineTables();
    ASSERT_TRUE(setUciPosition("startpos moves g1f3 g8f6 f3g1 f6g8"));
    // The start position stood at ply 0 and is back at ply 4; that one earlier occurrence is
    // enough for a repetition here.
    EXPECT_EQ(isDraw(game, fullKey(game, game.sideToMove), 1), DRAW_REPETITION);
    // The same position set up by FEN has no history.
    ASSERT_TRUE(setUciPosition("fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 3"));
    // Board and counters equal those after the four knight moves, so only the missing keys can
    // change the answer.
    EXPECT_EQ(isDraw(game, fullKey(game, game.sideToMove), 1), NO_DRAW);
}

TEST(UciPosition, TheBookFollowsEachGameFromTheStart) {
    initEngineTables();
    loadTestBook("[White \"Zandorth 5.10.5\"]\n[Black \"Other\"]\n[Result \"1-0\"]\n\n"
                 "1. e4 e5 2. Nf3 Nc6 1-0\n");
    struct Case { const char* args; const char* bookMove; };
    const Case cases[] = {
        {"startpos", "e2e4"},
        {"startpos moves e2e4 e7e5", "g1f3"},
        {"startpos moves d2d4", nullptr},      // out of the book
        {"startpos moves e2e4 e7e5", "g1f3"},  // and back in: each list starts from the loaded book
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr}, // as setboard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_TRUE(setUciPosition(c.args));
        // The book is asked only while it is active; both an inactive book and a zero move count
        // as "none".
        const Move m = game.bookActive ? bookMove(game.sideToMove, 0) : 0;
        EXPECT_EQ(m ? moveText(m) : std::string("none"), c.bookMove ? c.bookMove : "none");
    }
    // The book is global, so an empty text replaces it before other tests run.
    loadTestBook("");
}

TEST(UciPosition, TheLastLineIsKeptWhenTheGameFollowsIt) {
    initEngineTables();
    // The line a search from the position after 1. e4 leaves: e7e5 g1f3 b8c6 f1b5.
    const char* const text[4] = {"e7e5", "g1f3", "b8c6", "f1b5"};
    Move line[4];
    std::string moves = "startpos moves e2e4";
    // Each move is decoded in the position where it is played, so the list grows by one move only
    // after that move has been read: g1f3 is looked up after e2e4 e7e5.
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(setUciPosition(moves.c_str()));
        line[i] = coordinateMove(game, text[i], game.sideToMove);
        ASSERT_NE(line[i], 0);
        moves += std::string(" ") + text[i];
    }
    // Zero means that no move of the old line is left in that slot.
    struct Case { const char* args; Move first, second; };
    const Case cases[] = {
        {"startpos moves e2e4", line[0], line[1]},                  // the root again
        {"startpos moves e2e4 e7e5 g1f3", line[2], line[3]},        // along the line
        {"startpos moves e2e4 e7e5 g1f3 b8c6 f1b5", 0, 0},          // to its end
        {"startpos moves e2e4 e7e5 d2d4", 0, 0},                    // off the line
        {"fen rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", 0, 0}, // no history
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The order matters: set the root, note it, then write the line, since setting a position
        // can itself change pv. Clearing the row first ends the line after its four moves. The
        // second position command then shifts it: two plies on, line[2] comes to the front.
        ASSERT_TRUE(setUciPosition("startpos moves e2e4"));
        noteSearchRoot();
        std::memset(mainThread.pv[0], 0, sizeof mainThread.pv[0]);
        std::memcpy(mainThread.pv[0], line, sizeof line);
        ASSERT_TRUE(setUciPosition(c.args));
        EXPECT_EQ(mainThread.pv[0][0], c.first);
        EXPECT_EQ(mainThread.pv[0][1], c.second);
    }
    // The kept line starts at the new position: the game may follow it further.
    ASSERT_TRUE(setUciPosition("startpos moves e2e4"));
    // The root is noted only once for two commands. The first drops e7e5, the second g1f3 and
    // b8c6, leaving f1b5 in front; this works only if the noted root moves along with the line.
    noteSearchRoot();
    std::memcpy(mainThread.pv[0], line, sizeof line);
    ASSERT_TRUE(setUciPosition("startpos moves e2e4 e7e5"));
    ASSERT_TRUE(setUciPosition("startpos moves e2e4 e7e5 g1f3 b8c6"));
    EXPECT_EQ(mainThread.pv[0][0], line[3]);
}
