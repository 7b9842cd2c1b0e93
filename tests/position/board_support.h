#pragma once
// Helpers of the board and generator tests: squares, move text, FEN of the current position.
#include <string>
#include "game/game.h"
#include "movegen/generate.h"
#include "position/init.h"

inline int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

inline Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= Bitboard(1) << sq(n);
    return b;
}

// Puts pieces of one kind and colour on empty squares of the current position, keys and
// material counters included: set-ups that the FEN rules refuse.
inline void addPieces(int side, int kind, Bitboard where) {
    for (Bitboard b = where; b;) {
        const int s = popLowest(b);
        game.hashKey ^= zobrist[side << 9 | kind << 6 | s];
    }
    const int n = std::popcount(where);
    game.pieceBoard[kind] |= where;
    game.colourBoard[side] |= where;
    game.occupied |= where;
    game.pieceWeight[side] += n * PIECE_WEIGHT[kind];
    game.materialScore += (side == WHITE ? 1 : -1) * n * PIECE_VALUE[kind];
}

inline std::string moveText(Move m) {
    std::string s;
    s += char('a' + (moveFrom(m) & 7));
    s += char('1' + (moveFrom(m) >> 3));
    s += char('a' + (moveTo(m) & 7));
    s += char('1' + (moveTo(m) >> 3));
    if (movePromotion(m)) s += char(PIECE_LETTERS[movePromotion(m)] + 32);
    return s;
}

// The moves of a list as text, separated by blanks.
inline std::string listText(const MoveList& list) {
    std::string s;
    for (int i = 0; i < list.count; ++i) {
        if (i) s += ' ';
        s += moveText(list.move[i]);
    }
    return s;
}

// FEN of the current position (halfmove clock and fullmove number from game.gameCounter).
inline std::string currentFen() {
    std::string s;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            int q = r * 8 + f;
            if (!(game.occupied & (Bitboard(1) << q))) {
                ++empty;
                continue;
            }
            if (empty) s += char('0' + empty), empty = 0;
            char c = PIECE_LETTERS[pieceOn(game, q)];
            if (game.colourBoard[BLACK] & (Bitboard(1) << q)) c += 32;
            s += c;
        }
        if (empty) s += char('0' + empty);
        if (r) s += '/';
    }
    s += game.sideToMove ? " b " : " w ";
    std::string c;
    if (game.stateFlags & CASTLE_WK) c += 'K';
    if (game.stateFlags & CASTLE_WQ) c += 'Q';
    if (game.stateFlags & CASTLE_BK) c += 'k';
    if (game.stateFlags & CASTLE_BQ) c += 'q';
    s += c.empty() ? "-" : c;
    s += ' ';
    int ep = game.stateFlags & 63;
    if (ep) s += char('a' + (ep & 7)), s += char('1' + (ep >> 3));
    else s += '-';
    int ply = game.gameCounter & 1023;
    s += ' ' + std::to_string(game.gameCounter >> 10) + ' ' + std::to_string(ply / 2 + 1);
    return s;
}

// Field-by-field equality of two position blocks (padding bytes are not part of the state).
inline bool samePosition(const Board& a, const Board& b) {
    if (a.hashKey != b.hashKey || a.materialScore != b.materialScore || a.occupied != b.occupied ||
        a.bookActive != b.bookActive)
        return false;
    for (int c = 0; c < 2; ++c)
        if (a.kingSquare[c] != b.kingSquare[c] || a.pieceWeight[c] != b.pieceWeight[c] ||
            a.colourBoard[c] != b.colourBoard[c])
            return false;
    for (int k = 0; k < 8; ++k)
        if (a.pieceBoard[k] != b.pieceBoard[k]) return false;
    return true;
}
