#include "game/gameend.h"

#include <cstdio>
#include <cstring>

#include "game/book.h"
#include "game/game.h"
#include "game/settings.h"
#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "search/searchthread.h"
#include "search/draw.h"
#include "search/tt.h"

GameResult playMove(Move m) {
    Position& pos = game;
    makeMove(pos, m, pos.sideToMove);
    pos.sideToMove ^= 1;
    const int sideToMove = pos.sideToMove;
    if (pos.bookActive) filterBook(m, gamePly(pos));
    uint64_t key = fullKey(pos, sideToMove);
    pos.keyHistory[gamePly(pos)] = key;
    // The old line moves up: its next entry is now the first.
    std::memmove(&mainThread.pv[0][0], &mainThread.pv[0][1], (MAX_PLY - 1) * sizeof(Move));

    Bitboard checkers = attackersOf(pos, pos.kingSquare[sideToMove], sideToMove);
    MoveList list;
    generateMoves(pos, checkers, sideToMove, list, 1, 1);
    // While pondering nothing is announced: the predicted reply is no move of the game yet.
    if (pondering) return list.count == 0 ? GAME_PONDER_ENDS : GAME_ON;

    // Mate and stalemate come before every draw rule.
    if (list.count == 0) {
        if (checkers) {
            if (sideToMove == WHITE) {
                std::fputs("0-1 {Black mates}\n", stdout);
                return GAME_WHITE_MATED;
            }
            std::fputs("1-0 {White mates}\n", stdout);
            return GAME_BLACK_MATED;
        }
        std::fputs("1/2-1/2 {Stalemate}\n", stdout);
        return GAME_STALEMATE;
    }
    switch (isDraw(pos, key, 2)) {
    case DRAW_REPETITION: std::fputs("1/2-1/2 {Draw by Repetition}\n", stdout); return GAME_REPETITION;
    case DRAW_FIFTY: std::fputs("1/2-1/2 {Draw by Fifty Move Rule}\n", stdout); return GAME_FIFTY;
    case DRAW_MATERIAL: std::fputs("1/2-1/2 {Insufficient material}\n", stdout); return GAME_MATERIAL;
    case NO_DRAW: break;
    }
    return GAME_ON;
}
