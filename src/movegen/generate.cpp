/*
 * Builds the list of moves for one side as packed integers, testing pins and king safety while
 * generating. generateMoves finds the pinned pieces, then takes one of two paths: evasions when
 * there are checkers, otherwise captures, quiet moves or both. The captures half also holds queen
 * promotions and pawn pushes from the sixth rank; the quiet half holds the under-promotions,
 * capturing ones included, so asking for both gives no move twice. Writing goes through a Cursor,
 * and the other public generators append to the list that generateMoves empties first.
 */
#include "movegen/generate.h"
#include "movegen/attacks.h"
#include "movegen/castling.h"
#include "movegen/enpassant.h"
#include "position/tables.h"

// The moves come out in a fixed order: origins ascending, destinations ascending per origin,
// and the kinds of move in the sequence written below. Divide output and move ordering
// depend on it.

namespace {

// Square a1 is bit 0 and h8 is bit 63, eight bits to a rank: RANK_2 is bits 8 to 15, and FILE_A is
// the lowest bit of each byte.
constexpr Bitboard RANK_2 = 0x000000000000FF00ULL;
constexpr Bitboard RANK_3 = 0x0000000000FF0000ULL;
constexpr Bitboard RANK_6 = 0x0000FF0000000000ULL;
constexpr Bitboard RANK_7 = 0x00FF000000000000ULL;
constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_H = 0x8080808080808080ULL;

// Where the next move goes, and the last slot of the list being filled. A set-up position
// may hold far more pieces than a game can, and more moves than a list holds: those beyond
// the last slot are dropped, which keeps every write inside the list.
struct Cursor {
    Move* at;
    Move* last;
};

// Writes first and then steps on, unless it stands on the last slot. That slot is therefore
// overwritten by each further move and never counted, so a list reports at most MAX_MOVES - 1
// moves.
inline void put(Cursor& o, Move m) {
    *o.at = m;
    o.at += o.at != o.last;
}

inline Bitboard rooksQueens(const Board& pos) { return pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN]; }
inline Bitboard bishopsQueens(const Board& pos) { return pos.pieceBoard[BISHOP] | pos.pieceBoard[QUEEN]; }

// pieceOn without branches, for the captured field of capture moves: ENP on an empty square.
inline int capturedOn(const Board& pos, Square s) {
    // At most one of the six products is nonzero, because a square holds one piece at most, so the
    // OR is that piece's code. An empty square gives 0 and becomes ENP, which is how an en-passant
    // capture gets its captured field without a special case.
    const int k = int((pos.pieceBoard[PAWN] >> s) & 1) * PAWN | int((pos.pieceBoard[KNIGHT] >> s) & 1) * KNIGHT |
                  int((pos.pieceBoard[KING] >> s) & 1) * KING | int((pos.pieceBoard[BISHOP] >> s) & 1) * BISHOP |
                  int((pos.pieceBoard[ROOK] >> s) & 1) * ROOK | int((pos.pieceBoard[QUEEN] >> s) & 1) * QUEEN;
    return k ? k : ENP;
}

// Layout of a move: origin in bits 0 to 5, destination from bit 6, side at bit 12, moving piece
// from bit 13, promotion piece from bit 16, captured piece from bit 19.
inline Move pawnBase(Square f, int side) { return f | side << 12 | PAWN << 13; }

// fillCaptured must be 0 for pushes: their destination is empty, and capturedOn would mark them as
// en-passant captures.
inline void addQueenPromotionsTo(const Board& pos, Cursor& o, Square f, int side, Bitboard targets, int fillCaptured) {
    while (targets) {
        int to = popLowest(targets);
        put(o, pawnBase(f, side) | to << 6 | QUEEN << 16 | (fillCaptured ? capturedOn(pos, to) << 19 : 0));
    }
}

inline void addMovesTo(const Board& pos, Cursor& o, Move base, Bitboard targets, int fillCaptured) {
    if (fillCaptured) {
        while (targets) {
            int to = popLowest(targets);
            put(o, base | to << 6 | capturedOn(pos, to) << 19);
        }
    } else {
        while (targets) put(o, base | popLowest(targets) << 6);
    }
}

// withQueen is 0 when called for quiet moves, because the captures half has already produced the
// queen promotions; evasions form a single list and pass 1.
inline void addPromotionsTo(const Board& pos, Cursor& o, Square from, int side, Bitboard targets, int fillCaptured, int withQueen) {
    while (targets) {
        int to = popLowest(targets);
        Move m = pawnBase(from, side) | to << 6 | (fillCaptured ? capturedOn(pos, to) << 19 : 0);
        if (withQueen) put(o, m | QUEEN << 16);
        put(o, m | KNIGHT << 16);
        put(o, m | ROOK << 16);
        put(o, m | BISHOP << 16);
    }
}

// The attack test uses pos.occupied as it stands. Out of check no enemy slider's line runs through
// the king, so the king may stay on the board; evasionsTo has to lift it before calling.
inline void addKingMovesTo(const Board& pos, Cursor& o, Move base, Bitboard targets, int side, int fillCaptured) {
    while (targets) {
        int to = popLowest(targets);
        if (isAttacked(pos, to, side)) continue;
        put(o, base | to << 6 | (fillCaptured ? capturedOn(pos, to) << 19 : 0));
    }
}

// movers must leave out the pinned pieces, which get their own loop at the end. Pinned knights are
// in neither group, since no knight move stays on a pin line.
inline void pieceMovesTo(const Board& pos, Cursor& o, int side, Square kingSq, Bitboard pinned, Bitboard targets, Bitboard movers,
                         int fillCaptured) {
    const Bitboard occ = pos.occupied;
    const Move sideBits = side << 12;
    Bitboard b = movers & pos.pieceBoard[KNIGHT];
    while (b) {
        int f = popLowest(b);
        addMovesTo(pos, o, f | sideBits | KNIGHT << 13, knightAttacks[f] & targets, fillCaptured);
    }
    b = movers & pos.pieceBoard[ROOK];
    while (b) {
        int f = popLowest(b);
        addMovesTo(pos, o, f | sideBits | ROOK << 13, rookAttacks(f, occ) & targets, fillCaptured);
    }
    b = movers & pos.pieceBoard[BISHOP];
    while (b) {
        int f = popLowest(b);
        addMovesTo(pos, o, f | sideBits | BISHOP << 13, bishopAttacks(f, occ) & targets, fillCaptured);
    }
    b = movers & pos.pieceBoard[QUEEN];
    while (b) {
        int f = popLowest(b);
        addMovesTo(pos, o, f | sideBits | QUEEN << 13, queenAttacks(f, occ) & targets, fillCaptured);
    }
    // A pinned slider moves only along its pin line, when it moves that way at all.
    b = pinned & (pos.pieceBoard[BISHOP] | pos.pieceBoard[ROOK] | pos.pieceBoard[QUEEN]);
    while (b) {
        int f = popLowest(b);
        int k = pieceOn(pos, f);
        // Joins the piece code and the line to the king in one number. Code bit 2 marks sliders
        // along ranks and files, bit 1 those along diagonals: a rook pinned on a file passes the
        // LINE_FILE test, a bishop pinned there passes none and is skipped. A queen passes the one
        // test that matches its line. The pinner itself can be taken, as it ends that line.
        int kl = k | lineClass(f, kingSq);
        Bitboard to;
        if ((kl & (2 | LINE_RANK)) == (2 | LINE_RANK)) to = rankAttacks(f, occ);
        else if ((kl & (2 | LINE_FILE)) == (2 | LINE_FILE)) to = fileAttacks(f, occ);
        else if ((kl & (1 | LINE_DIAG)) == (1 | LINE_DIAG)) to = diagAttacks(f, occ);
        else if ((kl & (1 | LINE_ANTI)) == (1 | LINE_ANTI)) to = antiAttacks(f, occ);
        else continue;
        addMovesTo(pos, o, f | sideBits | k << 13, to & targets, fillCaptured);
    }
}

// Expects a side that is not in check and the pinned set of its king k. Pawns come first, then the
// free and pinned pieces, then the king.
inline void capturesTo(const Position& pos, Cursor& o, int side, Square k, Bitboard pinned) {
    const Bitboard enemy = pos.colourBoard[side ^ 1];
    const Bitboard own = pos.colourBoard[side];
    const Bitboard ep = epTarget(pos, side);
    // Only the pawns that can have a move here are visited: those that attack an enemy piece
    // or the en-passant square, those on the sixth and seventh ranks, and the pinned ones.
    const Bitboard allPawns = pos.pieceBoard[PAWN] & own;
    // Shifts the enemy pieces back onto the squares from which a pawn would hit them. For White an
    // enemy on e5 (36) gives f4 (29) and d4 (27). The file masks remove shifts that wrap round the
    // board's edge, such as h4 (31) to a4 (24).
    const Bitboard capturers = side == WHITE ? ((enemy >> 7) & ~FILE_A) | ((enemy >> 9) & ~FILE_H)
                                             : ((enemy << 9) & ~FILE_A) | ((enemy << 7) & ~FILE_H);
    Bitboard pawns = allPawns & (capturers | pinned | (side == WHITE ? RANK_6 | RANK_7 : RANK_3 | RANK_2) |
                                 (ep ? pawnAttacks[side ^ 1][0][pos.stateFlags & 63] : 0));
    while (pawns) {
        const int f = popLowest(pawns);
        // Counted from 1 at the side's own edge: a pawn on 7 promotes with its next step, and one
        // on 6 has its push listed here rather than among the quiet moves.
        const int r = int(relativeRank[side][f]);
        const Bitboard ahead = pawnPush[side][f] & ~pos.occupied;
        const Move base = pawnBase(f, side);
        if (pinned & BIT[f]) {
            // A pawn pinned along a rank has no move. One pinned on a file can only push, and one
            // pinned on a diagonal can only capture along it.
            if (((f ^ k) & 56) == 0) continue;
            if (((f ^ k) & 7) == 0) {
                if (r == 7) addQueenPromotionsTo(pos, o, f, side, ahead, 0);
                else if (r == 6) addMovesTo(pos, o, base, ahead, 0);
                continue;
            }
            // Picks the attack table for the one capture that stays on the pin's diagonal: king e1
            // (4) and pawn f2 (13) differ by 9, giving 1; with the pawn on d2 (11) they differ by
            // 7, giving 2.
            const int d = (f - k) % 9 == 0 ? 1 : 2;
            const Bitboard t = (enemy | ep) & pawnAttacks[side][d][f];
            if (r == 7) addQueenPromotionsTo(pos, o, f, side, t, 1);
            else addMovesTo(pos, o, base, t, 1);
            continue;
        }
        const Bitboard caps = enemy & pawnAttacks[side][0][f];
        if (r <= 5) {
            Bitboard t = caps;
            // The pin set misses this case: with king a5, pawn d5, enemy pawn e5 and enemy rook
            // h5, neither pawn is pinned, yet taking en passant clears both from the rank and
            // exposes the king.
            if (ep & pawnAttacks[side][0][f] && epSafe(pos, side, k, f, pos.stateFlags & 63)) t |= ep;
            addMovesTo(pos, o, base, t, 1);
        } else if (r == 6) {
            addMovesTo(pos, o, base, caps, 1);
            addMovesTo(pos, o, base, ahead, 0);
        } else if (r == 7) {
            addQueenPromotionsTo(pos, o, f, side, caps, 1);
            addQueenPromotionsTo(pos, o, f, side, ahead, 0);
        }
    }
    pieceMovesTo(pos, o, side, k, pinned, enemy, own & ~pinned, 1);
    addKingMovesTo(pos, o, k | side << 12 | KING << 13, kingAttacks[k] & enemy, side, 1);
}

// Like capturesTo, expects a side that is not in check; the castling tests rely on it, as they do
// not look at the king's own square.
inline void quietsTo(const Position& pos, Cursor& o, int side, Square k, Bitboard pinned) {
    const Bitboard own = pos.colourBoard[side];
    const Bitboard enemy = pos.colourBoard[side ^ 1];
    const Bitboard empty = ~pos.occupied;
    const Bitboard allPawns = pos.pieceBoard[PAWN] & own;
    const Bitboard seventh = side == WHITE ? RANK_7 : RANK_2;
    // Pawns about to promote: under-promotions, origin by origin.
    auto promotions = [&] {
        Bitboard pawns = allPawns & seventh;
        while (pawns) {
            const int f = popLowest(pawns);
            if (pinned & BIT[f]) {
                if (((f ^ k) & 56) == 0) continue;
                // A pawn pinned on the king's file skips this branch and reaches the push below
                // without any captures; one pinned on a diagonal gets its captures here and no
                // push.
                if (((f ^ k) & 7) != 0) {
                    const int d = (f - k) % 9 == 0 ? 1 : 2;
                    addPromotionsTo(pos, o, f, side, enemy & pawnAttacks[side][d][f], 1, 0);
                    continue;
                }
            } else {
                addPromotionsTo(pos, o, f, side, enemy & pawnAttacks[side][0][f], 1, 0);
            }
            addPromotionsTo(pos, o, f, side, pawnPush[side][f] & empty, 0, 0);
        }
    };
    // The other advances of pawns that are free or pinned on the king's file; pawns on the
    // sixth rank have theirs in the capture list. For Black the promoting pawns stand on the
    // lower squares and so come first.
    const Bitboard kFile = FILE_A << (k & 7);
    // Pawns pinned off the king's file are dropped, because a push would leave the pin line. Those
    // on that file stay on the line when they advance.
    const Bitboard movers = allPawns & ~seventh & ~(side == WHITE ? RANK_6 : RANK_3) & ~(pinned & ~kFile);
    if (side == BLACK) promotions();
    if (side == WHITE) {
        Bitboard from = movers & (empty >> 8);
        // A double step needs both squares free; from already guarantees the nearer one. For e2
        // (12), e3 (20) shifted by 8 and e4 (28) shifted by 16 both land on bit 12.
        const Bitboard two = from & RANK_2 & (empty >> 16);
        while (from) {
            const int f = popLowest(from);
            put(o, pawnBase(f, side) | (f + 8) << 6);
            if (two & BIT[f]) put(o, pawnBase(f, side) | (f + 16) << 6);
        }
    } else {
        Bitboard from = movers & (empty << 8);
        const Bitboard two = from & RANK_7 & (empty << 16);
        while (from) {
            const int f = popLowest(from);
            // Black's double step has the lower destination, so it comes before the single step to
            // keep destinations ascending.
            if (two & BIT[f]) put(o, pawnBase(f, side) | (f - 16) << 6);
            put(o, pawnBase(f, side) | (f - 8) << 6);
        }
    }
    if (side == WHITE) promotions();

    // Castling: the rooks in ascending order, so the queen side comes first. The king must
    // stand on its own square; a set-up position may hold rights that do not fit.
    if (pos.chess960) {
        // 0x140 is bits 6 and 8; shifted by side, they select this side's two castling rights.
        // Right number side + 2, the queen side, is bit 8 + side and is tried first.
        if ((pos.stateFlags >> side) & 0x140) {
            if (Move m = castle960(pos, side, k, side + 2)) put(o, m);
            if (Move m = castle960(pos, side, k, side)) put(o, m);
        }
    } else if ((pos.stateFlags >> side) & 0x140) {
        const int home = side == WHITE ? 4 : 60;
        if (k == home) {
            const int r0 = side == WHITE ? 0 : 56;
            Bitboard rooks = pos.pieceBoard[ROOK] & own & ~pinned & (BIT[r0] | BIT[r0 + 7]);
            while (rooks) {
                const int rs = popLowest(rooks);
                if (rs == r0) {
                    // All three squares between king and rook must be empty, but only the two the
                    // king crosses or lands on must be unattacked: an attack on b1 does not
                    // prevent the castle.
                    if ((pos.stateFlags & (CASTLE_WQ << side)) && !(pos.occupied & (BIT[r0 + 1] | BIT[r0 + 2] | BIT[r0 + 3])) &&
                        !isAttacked(pos, r0 + 3, side) && !isAttacked(pos, r0 + 2, side))
                        put(o, k | (r0 + 2) << 6 | side << 12 | KING << 13);
                } else {
                    if ((pos.stateFlags & (CASTLE_WK << side)) && !(pos.occupied & (BIT[r0 + 5] | BIT[r0 + 6])) &&
                        !isAttacked(pos, r0 + 5, side) && !isAttacked(pos, r0 + 6, side))
                        put(o, k | (r0 + 6) << 6 | side << 12 | KING << 13);
                }
            }
        }
    }

    pieceMovesTo(pos, o, side, k, pinned, empty, own & ~pinned, 0);
    addKingMovesTo(pos, o, k | side << 12 | KING << 13, kingAttacks[k] & empty, side, 0);
}

// Answers a check in order: king moves, capturing the checker, taking it en passant, and blocking
// its line. Pinned pieces are left out throughout, since neither taking the checker nor blocking
// it would keep them on their own pin line.
inline void evasionsTo(Position& pos, Cursor& o, Bitboard checkers, Bitboard notPinned, int side, Square k) {
    const Bitboard own = pos.colourBoard[side];
    const Bitboard enemy = pos.colourBoard[side ^ 1];
    const Bitboard p = own & notPinned;
    const Move kingBase = k | side << 12 | KING << 13;

    // The king is lifted so that a checking slider's line also covers the squares behind it.
    pos.occupied ^= BIT[k];
    addKingMovesTo(pos, o, kingBase, kingAttacks[k] & enemy, side, 1);
    addKingMovesTo(pos, o, kingBase, kingAttacks[k] & ~pos.occupied, side, 0);
    // The king goes back before the slider lookups below, which need the true occupancy. This
    // brief change is why the position is not const here.
    pos.occupied ^= BIT[k];

    // Clearing the lowest bit leaves something only when there are two or more checkers; no single
    // capture or block answers those, so the king moves are all there is. checkers must not be 0,
    // or the next line would give no square.
    if (checkers & (checkers - 1)) return;
    const int c = std::countr_zero(checkers);
    const Bitboard occ = pos.occupied;
    const int capturedCode = pieceOn(pos, c) << 19;

    // The pawn table of the other colour, read from the checker's square, gives the squares from
    // which this side's pawns hit it. The king is not among the capturers, having had its captures
    // above.
    Bitboard capturers = ((pawnAttacks[side ^ 1][0][c] & pos.pieceBoard[PAWN]) | (knightAttacks[c] & pos.pieceBoard[KNIGHT]) |
                          (rookAttacks(c, occ) & rooksQueens(pos)) | (bishopAttacks(c, occ) & bishopsQueens(pos))) &
                         p;
    while (capturers) {
        const int f = popLowest(capturers);
        const int kind = pieceOn(pos, f);
        if (kind == PAWN && relativeRank[side][f] == 7) addPromotionsTo(pos, o, f, side, BIT[c], 1, 1);
        else put(o, f | c << 6 | side << 12 | kind << 13 | capturedCode);
    }

    const Bitboard ep = epTarget(pos, side);
    // En passant answers the check only when the checker is the pawn that would be removed.
    // Flipping bit 3 goes from the en-passant square to that pawn: e6 (44) to e5 (36), or e3 (20)
    // to e4 (28).
    if (ep && c == ((pos.stateFlags & 63) ^ 8)) {
        const int e = pos.stateFlags & 63;
        Bitboard pawns = p & pos.pieceBoard[PAWN] & pawnAttacks[side ^ 1][0][e];
        while (pawns) {
            const int f = popLowest(pawns);
            if (epSafe(pos, side, k, f, e)) put(o, pawnBase(f, side) | e << 6 | ENP << 19);
        }
    }

    // A knight's check and one from a neighbouring square leave no square to block.
    if ((kingAttacks[k] | knightAttacks[k]) & checkers) return;
    Bitboard between;
    // King and checker each look along their common line, and what both see lies between them:
    // king e1 and rook e8 give e2 to e7.
    switch (lineClass(c, k)) {
    case LINE_RANK: between = rankAttacks(k, occ) & rankAttacks(c, occ); break;
    case LINE_FILE: between = fileAttacks(k, occ) & fileAttacks(c, occ); break;
    case LINE_DIAG: between = diagAttacks(k, occ) & diagAttacks(c, occ); break;
    default: between = antiAttacks(k, occ) & antiAttacks(c, occ); break;
    }
    between &= ~occ;
    const int fwd = side == WHITE ? 8 : -8;
    while (between) {
        const int t = popLowest(between);
        // Pawns are missing here because they block by pushing, not by the squares they attack;
        // they are handled below.
        Bitboard blockers = ((knightAttacks[t] & pos.pieceBoard[KNIGHT]) | (rookAttacks(t, occ) & rooksQueens(pos)) |
                             (bishopAttacks(t, occ) & bishopsQueens(pos))) &
                            p;
        while (blockers) {
            const int f = popLowest(blockers);
            put(o, f | t << 6 | side << 12 | pieceOn(pos, f) << 13);
        }
        // The square a pawn would push from to reach t. It falls off the board when t is on the
        // side's own first rank, and then no pawn can block there.
        const int u = t - fwd;
        if (u < 0 || u > 63) continue;
        if (p & pos.pieceBoard[PAWN] & BIT[u]) {
            if (relativeRank[side][u] == 7) addPromotionsTo(pos, o, u, side, BIT[t], 0, 1);
            else put(o, pawnBase(u, side) | t << 6);
        } else if (relativeRank[side][t] == 4 && !(occ & BIT[u])) {
            // The double step: t is on the side's fourth rank and the square behind it is empty,
            // so u2 is on its second rank. Blocking on e4 (28) passes e3 (20) and starts from e2
            // (12).
            const int u2 = u - fwd;
            if (p & pos.pieceBoard[PAWN] & BIT[u2]) put(o, pawnBase(u2, side) | t << 6);
        }
    }
}

} // namespace

// The public generators append at the list's end through a local cursor, which the
// compiler keeps in registers.
#define APPEND(call)                                               \
    Cursor o{list.move + list.count, list.move + (MAX_MOVES - 1)}; \
    call;                                                          \
    list.count = int(o.at - list.move)

// This and the next five functions add to what the list already holds: the cursor starts at
// list.count, and the new count is written back after the call. They can therefore be chained, but
// none of them empties the list.
void addMoves(const Board& pos, Move base, Bitboard targets, MoveList& list, int fillCaptured) { APPEND(addMovesTo(pos, o, base, targets, fillCaptured)); }
void addPromotions(const Board& pos, Square from, int side, Bitboard targets, MoveList& list, int fillCaptured, int withQueen) {
    APPEND(addPromotionsTo(pos, o, from, side, targets, fillCaptured, withQueen));
}
void addKingMoves(const Board& pos, Move base, Bitboard targets, MoveList& list, int side, int fillCaptured) {
    APPEND(addKingMovesTo(pos, o, base, targets, side, fillCaptured));
}
// The caller chooses the destinations through targets, and fillCaptured must agree with them: 1
// when they are enemy pieces, 0 when they are empty squares.
void generatePieceMoves(const Board& pos, int side, Square kingSq, Bitboard pinned, MoveList& list, Bitboard targets, Bitboard movers,
                        int fillCaptured) {
    APPEND(pieceMovesTo(pos, o, side, kingSq, pinned, targets, movers, fillCaptured));
}
void generateCaptures(const Position& pos, int side, Square k, Bitboard pinned, MoveList& list) { APPEND(capturesTo(pos, o, side, k, pinned)); }
void generateQuiets(const Position& pos, int side, Square k, Bitboard pinned, MoveList& list) { APPEND(quietsTo(pos, o, side, k, pinned)); }
void generateEvasions(Position& pos, Bitboard checkers, Bitboard notPinned, int side, Square k, MoveList& list) {
    APPEND(evasionsTo(pos, o, checkers, notPinned, side, k));
}

#undef APPEND

// In check both want flags are ignored and all evasions are listed, captures and quiet moves
// together. checkers has to be the true set for side: with 0 passed while in check, moves that
// leave the king attacked would be listed.
void generateMoves(Position& pos, Bitboard checkers, int side, MoveList& list, int wantCaptures, int wantQuiets) {
    list.count = 0;
    const Square k = pos.kingSquare[side];
    const Bitboard pinned = pinnedPieces(pos, k, side ^ 1);
    if (checkers) {
        generateEvasions(pos, checkers, ~pinned, side, k, list);
        return;
    }
    if (wantCaptures) generateCaptures(pos, side, k, pinned, list);
    if (wantQuiets) generateQuiets(pos, side, k, pinned, list);
}

// Works out the checkers itself, for callers that do not already have them. attackersOf leaves
// kings out, so an enemy king next to this one is not taken for a checker.
void generateLegal(Position& pos, int side, MoveList& list) {
    generateMoves(pos, attackersOf(pos, pos.kingSquare[side], side), side, list, 1, 1);
}
