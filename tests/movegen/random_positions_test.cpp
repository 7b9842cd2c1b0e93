#include <gtest/gtest.h>
#include <string>
#include "game/game.h"
#include "movegen/attacks.h"
#include "movegen/movecount.h"
#include "position/board_support.h"
#include "position/makemove.h"

namespace {

uint64_t rng = 0x9E3779B97F4A7C15ULL;
int next(int n) {
    rng ^= rng << 13, rng ^= rng >> 7, rng ^= rng << 17;
    return int(rng % uint64_t(n));
}

// Any placement the FEN rules allow: pawns on the back ranks, rights that fit no rook or
// king, any en-passant square. Refused set-ups are skipped.
std::string randomFen() {
    char board[64];
    for (char& c : board) c = 0;
    // The kings stand on their own squares half of the time.
    board[next(2) ? 4 : next(64)] = 'K';
    int bk = next(2) ? 60 : next(64);
    while (board[bk]) bk = next(64);
    board[bk] = 'k';
    const char* pieces = "PNBRQpnbrq";
    for (int n = next(24); n > 0; --n) {
        int s = next(64);
        if (!board[s]) board[s] = pieces[next(10)];
    }
    // Often put kings and rooks where castling could be asked for.
    if (next(2)) {
        for (int s : {0, 7, 56, 63}) {
            if (board[s] == 'K' || board[s] == 'k') continue;
            if (next(3)) board[s] = s < 8 ? 'R' : 'r';
        }
    }
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        for (int f = 0; f < 8; ++f) fen += board[r * 8 + f] ? board[r * 8 + f] : '1';
        if (r) fen += '/';
    }
    fen += next(2) ? " b " : " w ";
    const char* rights[] = {"-", "KQkq", "K", "Qk", "kq"};
    fen += rights[next(5)];
    fen += ' ';
    if (next(2)) fen += char('a' + next(8)), fen += char('1' + next(8));
    else fen += '-';
    return fen + " 0 1";
}

bool consistent() {
    Bitboard all = 0;
    for (int k : {PAWN, KNIGHT, KING, BISHOP, ROOK, QUEEN}) {
        if (all & game.pieceBoard[k]) return false;
        all |= game.pieceBoard[k];
    }
    if (all != game.occupied || game.occupied != (game.colourBoard[WHITE] | game.colourBoard[BLACK])) return false;
    if (game.colourBoard[WHITE] & game.colourBoard[BLACK]) return false;
    for (int c = 0; c < 2; ++c)
        if ((game.pieceBoard[KING] & game.colourBoard[c]) != Bitboard(1) << game.kingSquare[c]) return false;
    return true;
}

// The move fits the board as make/unmake assume: the mover stands on its origin, the captured
// field names what is taken, a castling starts from the king's own square beside its rook.
bool fits(Move m, int side) {
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m), cap = moveCaptured(m);
    const Bitboard own = game.colourBoard[side], enemy = game.colourBoard[side ^ 1];
    if (moveSide(m) != side || !(game.pieceBoard[piece] & own & BIT[from]) || (own & BIT[to])) return false;
    if (cap == ENP) {
        const int taken = (from & 56) | (to & 7);
        return piece == PAWN && to == (game.stateFlags & 63) && !(game.occupied & BIT[to]) &&
               (game.pieceBoard[PAWN] & enemy & BIT[taken]);
    }
    if (cap ? pieceOn(game, to) != cap || !(enemy & BIT[to]) : (game.occupied & BIT[to]) != 0) return false;
    if (cap == KING) return false;
    const bool last = to < 8 || to >= 56;
    if ((piece == PAWN && last) != (movePromotion(m) != 0)) return false;
    if (piece == KING && !(kingAttacks[from] & BIT[to])) {
        const int home = side == WHITE ? 4 : 60;
        const int corner = to == home + 2 ? home + 3 : home - 4;
        return from == home && (to == home + 2 || to == home - 2) && (game.pieceBoard[ROOK] & own & BIT[corner]);
    }
    return true;
}

void walk(int side, int depth, const std::string& fen) {
    MoveList list;
    generateLegal(game, side, list);
    ASSERT_LE(list.count, MAX_MOVES);
    // Perft's last ply counts what the generators would write.
    ASSERT_EQ(countLegalMoves(game, side), list.count) << fen << " " << (side == WHITE ? "w" : "b");
    for (int i = 0; i < list.count; ++i) {
        const Move m = list.move[i];
        ASSERT_TRUE(fits(m, side)) << fen << " " << moveText(m);
        const Board before = game;
        const int flags = game.stateFlags, counter = game.gameCounter;
        makeMove(game, m, side);
        ASSERT_TRUE(consistent()) << fen << " " << moveText(m);
        ASSERT_EQ(isAttacked(game, game.kingSquare[side], side), 0) << fen << " leaves the king attacked: " << moveText(m);
        if (depth > 1) walk(side ^ 1, depth - 1, fen);
        unmakeMove(game, m, side);
        ASSERT_TRUE(samePosition(game, before)) << fen << " " << moveText(m);
        ASSERT_EQ(game.stateFlags, flags);
        ASSERT_EQ(game.gameCounter, counter);
    }
}

} // namespace

// Every generated move of odd set-up positions is legal and keeps the board whole, and the
// leaf counter agrees with the generators there and one ply on.
TEST(RandomPositions, GeneratedMovesAreLegalAndReversible) {
    initEngineTables();
    int played = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string fen = randomFen();
        if (!setupGame(fen.c_str(), 0)) continue;
        ++played;
        ASSERT_TRUE(consistent()) << fen;
        walk(game.sideToMove, 2, fen);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(played, 1000);
}
