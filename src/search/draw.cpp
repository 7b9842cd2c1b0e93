/*
 * Decides whether a position is drawn by material, move count or repetition, and vets remembered
 * moves. The vetting compares a move with a freshly generated legal list, so a stale one from a
 * line or the hash table comes out as 0.
 */
#include "search/draw.h"

#include <bit>

#include "movegen/generate.h"
#include "position/fen.h"
#include "search/tt.h"

DrawKind isDraw(const Position& pos, uint64_t key, int n, int recentFrom) {
    int c = pos.gameCounter;
    // A position cannot recur in fewer than four plies, so repetition is not looked for here.
    if (c < 4 * FIFTY_UNIT) {
        // Material can only have changed within the last few plies.
        Bitboard heavy = pos.pieceBoard[PAWN] | pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN];
        return heavy == 0 && std::popcount(pos.occupied) < 4 ? DRAW_MATERIAL : NO_DRAW;
    }
    if (c >= 100 * FIFTY_UNIT) return DRAW_FIFTY; // a hundred plies without capture or pawn move
    int ply = c & PLY_MASK;
    int lowest = ply - (c >> 10);
    // Nothing below the set-up position belongs to this game.
    if (lowest < pos.setupPly) lowest = pos.setupPly;
    if (lowest < 0) lowest = 0;
    int count = 0;
    // Steps of two keep the same side to move: at ply 20 with a count of 6, entries 18, 16 and 14
    // are compared.
    for (int i = ply - 2; i >= lowest; i -= 2)
        if (pos.keyHistory[i] == key && (++count >= n || i >= recentFrom)) return DRAW_REPETITION;
    return NO_DRAW;
}

bool isLegalMove(Position& p, int side, Move m) {
    if (m == 0) return false;
    MoveList list;
    generateLegal(p, side, list);
    for (int k = 0; k < list.count; k++)
        if (list.move[k] == m) return true;
    return false;
}

Move legalPvMove(Position& p, const SearchThread& t, int side, int i) {
    if (i < 0 || i >= MAX_PLY) return 0;
    return isLegalMove(p, side, t.pv[0][i]) ? t.pv[0][i] : 0;
}

Move legalTableMove(Position& p, int side) {
    const uint64_t key = fullKey(p, side);
    // One copy serves both the key test and the move, so the two belong together.
    const HashEntry e = loadEntry(hashSlot(key));
    return e.key == key && isLegalMove(p, side, e.move) ? e.move : 0;
}
