#include "position/fen.h"
#include "system/text.h"
#include "position/tables.h"
#include "movegen/attacks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

uint64_t zobrist[4096];

void initZobrist() {
    uint64_t x = 1;
    for (int i = 0; i < 4096; ++i) {
        x = x * 0x5851F42D4C957F2DULL + 1;
        zobrist[i] = x;
    }
}

int pieceFromLetter(char letter, int& colour) {
    static const char letters[] = "PNK.BRQ";
    if (letter == '.') {
        colour = WHITE;
        return ENP;
    }
    for (int i = 0; i < 7; ++i) {
        if (i == 3) continue;
        if (letter == letters[i]) {
            colour = WHITE;
            return i + 1;
        }
        if (letter == letters[i] + 32) {
            colour = BLACK;
            return i + 1;
        }
    }
    return 0;
}

// The move number enters the ply counter, whose GAME_PLIES entries are a ring shared by the
// game and the search line: a set-up ply near the top would make the first moves of a search
// wrap it. A later move number is taken as MAX_SETUP_MOVE (the side to move kept), which
// leaves room for a game of GAME_ROOM plies after the set-up with the deepest search on top.
constexpr int MAX_SETUP_MOVE = 128;
constexpr int GAME_ROOM = 512;
static_assert(2 * MAX_SETUP_MOVE + GAME_ROOM + MAX_PLY <= GAME_PLIES, "no room for a game after a set-up");

// Material past what bounds the search and the evaluation: more than 16 men or 8 pawns, or
// more than 8 pieces beyond one queen, two rooks, two bishops and two knights (the most a
// game's promotions give). Such piles of pieces explode the capture search and pass the
// evaluation's bounds. An extra piece beside a full set of pawns is no such pile: set-ups
// written by hand have them, and they stay within the bounds a game reaches.
static bool boundedMaterial(const Board& p) {
    for (int c = 0; c < 2; ++c) {
        const Bitboard own = p.colourBoard[c];
        const int pawns = std::popcount(p.pieceBoard[PAWN] & own);
        auto beyond = [&](int kind, int usual) { return std::max(0, std::popcount(p.pieceBoard[kind] & own) - usual); };
        const int extra = beyond(QUEEN, 1) + beyond(ROOK, 2) + beyond(BISHOP, 2) + beyond(KNIGHT, 2);
        if (std::popcount(own) > 16 || pawns > 8 || extra > 8) return false;
    }
    return true;
}

// Eight ranks of eight squares, written with the twelve piece letters, the digits 1 to 8 and
// "/". Such a text comes from a broken file or a slip, never from a position: played, it
// would put phantom men on the board. A rank with nothing in it is empty, as "/" alone has
// always moved to the next rank (the start position's own literal is written so). A field
// cut to the buffer is longer than any such text, so it is refused too.
static bool wellFormedBoard(const char* board) {
    int ranks = 1, squares = 0;
    for (const char* c = board; *c; ++c) {
        if (*c == '/') {
            if (squares != 0 && squares != 8) return false;
            ++ranks;
            squares = 0;
        } else if (*c >= '1' && *c <= '8') {
            squares += *c - '0';
        } else if (std::strchr("PNBRQKpnbrqk", *c)) {
            ++squares;
        } else {
            return false;
        }
        if (squares > 8 || ranks > 8) return false;
    }
    return ranks == 8 && (squares == 0 || squares == 8);
}

// The key of a Chess960 right whose rook stands away from its corner, so that two set-ups
// with the same men and rights but other castling rooks differ. The rook files do not change
// in a game, so the position keeps their keys from the set-up on (castleKey); standard rights
// add nothing and keep their keys.
static uint64_t castleFileKey(int right, int square) {
    uint64_t z = 0x960ULL << 32 | uint64_t(right) << 8 | uint64_t(square);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr int STANDARD_ROOK[4] = {7, 63, 0, 56}; // WK, BK, WQ, BQ

// Reads a Chess960 castling field into rights and rook squares: K and Q the outermost rook
// on that side of the king, A-H the rook on that file (lower case for Black). False for a
// letter that names no rook of its side on the first rank, a king off that rank, or two rooks
// for one right.
static bool readCastling960(const Board& b, const char* field, int& flags, int8_t rook[4], bool& shredder) {
    // Rook files alone are a Shredder-FEN; with K or Q among them, an X-FEN.
    bool files = false, outermost = false;
    for (const char* c = field; *c; ++c) {
        const bool white = *c >= 'A' && *c <= 'Z';
        const char l = white ? char(*c + 32) : *c;
        if (l != 'k' && l != 'q' && (l < 'a' || l > 'h')) continue;
        const int side = white ? WHITE : BLACK, base = side == WHITE ? 0 : 56;
        const int k = b.kingSquare[side];
        if ((k & 56) != base) return false;
        const Bitboard rooks = b.pieceBoard[ROOK] & b.colourBoard[side] & (Bitboard(0xff) << base);
        int r;
        if (l == 'k' || l == 'q') {
            const Bitboard beyond = l == 'k' ? rooks & ~((BIT[k] << 1) - 1) : rooks & (BIT[k] - 1);
            if (!beyond) return false;
            r = l == 'k' ? 63 - std::countl_zero(beyond) : std::countr_zero(beyond);
            outermost = true;
        } else {
            r = base + (l - 'a');
            if (!(rooks & BIT[r])) return false;
            files = true;
        }
        const int i = side + (r < k ? 2 : 0);
        if ((flags & (64 << i)) && rook[i] != r) return false;
        flags |= 64 << i;
        rook[i] = int8_t(r);
    }
    shredder = files && !outermost;
    return true;
}

// Input outside the FEN rules never indexes outside the board: a malformed board field is
// refused, over-long fields are cut, the halfmove clock is clamped to 0..127 and the
// fullmove number to 1..MAX_SETUP_MOVE.
bool setupPosition(Position& pos, const char* text, bool chess960) {
    char board[136], side[2], castle[5], ep[3], half[16], full[16];
    const char* p = text ? text : "";
    p = copyWord(p, board, sizeof board);
    // The side is one character; the castling field starts at the next non-blank after it.
    p = skipBlanks(p);
    side[0] = *p;
    side[1] = 0;
    if (*p) ++p;
    p = copyWord(p, castle, sizeof castle);
    p = copyWord(p, ep, sizeof ep);
    p = copyWord(p, half, sizeof half);
    copyWord(p, full, sizeof full);

    if (!wellFormedBoard(board)) return false;

    Board np{};
    int rank = 7, file = 0;
    for (const char* c = board; *c; ++c) {
        if (*c == '/') {
            --rank;
            file = 0;
            continue;
        }
        if (*c >= '1' && *c <= '8') {
            file += *c - '0';
            continue;
        }
        int colour = WHITE;
        int kind = pieceFromLetter(*c, colour);
        if (kind != 0 && kind != ENP && rank >= 0 && file < 8) {
            int sq = rank * 8 + file;
            if (kind == KING) {
                np.kingSquare[colour] = sq;
            } else {
                np.pieceWeight[colour] += PIECE_WEIGHT[kind];
                np.materialScore += colour == WHITE ? PIECE_VALUE[kind] : -PIECE_VALUE[kind];
            }
            np.hashKey ^= zobrist[colour << 9 | kind << 6 | sq];
            np.pieceBoard[kind] |= BIT[sq];
            np.colourBoard[colour] |= BIT[sq];
        }
        ++file;
    }
    np.occupied = np.colourBoard[WHITE] | np.colourBoard[BLACK];

    for (int c = 0; c < 2; ++c)
        if (std::popcount(np.pieceBoard[KING] & np.colourBoard[c]) != 1) return false;
    if (!boundedMaterial(np)) return false;

    int stm = side[0] == 'b' ? BLACK : WHITE;
    int flags = 0;
    int8_t rook[4];
    for (int i = 0; i < 4; ++i) rook[i] = int8_t(STANDARD_ROOK[i]);
    bool shredder = false;
    if (!chess960) {
        for (const char* c = castle; *c; ++c) {
            if (*c == 'K') flags |= CASTLE_WK;
            if (*c == 'Q') flags |= CASTLE_WQ;
            if (*c == 'k') flags |= CASTLE_BK;
            if (*c == 'q') flags |= CASTLE_BQ;
        }
    } else if (!readCastling960(np, castle, flags, rook, shredder)) {
        return false;
    }
    if (ep[0] >= 'a' && ep[0] <= 'h' && ep[1] >= '1' && ep[1] <= '8') flags |= (ep[0] - 'a') + 8 * (ep[1] - '1');

    // A field without a number keeps the default.
    int halfmove = 0;
    parseInt(half, halfmove);
    if (halfmove < 0) halfmove = 0;
    if (halfmove > 127) halfmove = 127;
    int fullmove = 1;
    parseInt(full, fullmove);
    if (fullmove < 1) fullmove = 1;
    if (fullmove > MAX_SETUP_MOVE) fullmove = MAX_SETUP_MOVE;
    int ply = 2 * (fullmove - 1) + stm;

    // The side not to move must not be in check: its king could be taken.
    if (attackersOf(np, np.kingSquare[stm ^ 1], stm ^ 1) || (kingAttacks[np.kingSquare[stm ^ 1]] & np.pieceBoard[KING] & np.colourBoard[stm]))
        return false;

    uint64_t castleKey = 0;
    if (chess960)
        for (int i = 0; i < 4; ++i)
            if ((flags & (64 << i)) && rook[i] != STANDARD_ROOK[i]) castleKey ^= castleFileKey(i, rook[i]);

    static_cast<Board&>(pos) = np;
    pos.chess960 = chess960;
    pos.shredderFen = shredder;
    pos.castleKey = castleKey;
    for (int i = 0; i < 4; ++i) pos.castleRook[i] = rook[i];
    for (int s = 0; s < 64; ++s) pos.castleMask[s] = chess960 ? 1023 : uint16_t(castleMask[s]);
    if (chess960)
        for (int i = 0; i < 4; ++i) pos.castleMask[rook[i]] &= uint16_t(~(64 << i));
    pos.sideToMove = stm;
    pos.stateFlags = flags;
    pos.gameCounter = ply + FIFTY_UNIT * halfmove;
    if (ply > 0) std::memset(pos.keyHistory, 0, sizeof(uint64_t) * ply);
    pos.keyHistory[ply] = fullKey(pos, stm);
    pos.setupPly = ply;
    return true;
}

int formatFen(const Position& pos, char* buf) {
    int n = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = rank * 8 + file, kind = pieceOn(pos, sq);
            if (kind == ENP) {
                ++empty;
                continue;
            }
            if (empty) buf[n++] = char('0' + empty), empty = 0;
            const bool white = (pos.colourBoard[WHITE] & BIT[sq]) != 0;
            buf[n++] = char(PIECE_LETTERS[kind] + (white ? 0 : 32));
        }
        if (empty) buf[n++] = char('0' + empty);
        if (rank) buf[n++] = '/';
    }
    buf[n++] = ' ';
    buf[n++] = pos.sideToMove == WHITE ? 'w' : 'b';
    buf[n++] = ' ';
    const int before = n;
    // KQkq order: each side's king side first.
    for (int side = 0; side < 2; ++side) {
        for (int q = 0; q < 2; ++q) {
            const int i = side + 2 * q;
            if (!(pos.stateFlags & (64 << i))) continue;
            const int r = pos.castleRook[i], base = side == WHITE ? 0 : 56;
            char letter = q ? 'Q' : 'K';
            if (pos.shredderFen) {
                letter = char('A' + (r & 7));
            } else if (pos.chess960) {
                // K and Q mean the outermost rook; another one needs its file.
                const Bitboard rooks = pos.pieceBoard[ROOK] & pos.colourBoard[side] & (Bitboard(0xff) << base);
                const Bitboard outer = q ? rooks & (BIT[r] - 1) : rooks & ~((BIT[r] << 1) - 1);
                if (outer) letter = char('A' + (r & 7));
            }
            buf[n++] = side == WHITE ? letter : char(letter + 32);
        }
    }
    if (n == before) buf[n++] = '-';
    buf[n++] = ' ';
    if (const int ep = epSquare(pos)) {
        buf[n++] = char('a' + (ep & 7));
        buf[n++] = char('1' + (ep >> 3));
    } else {
        buf[n++] = '-';
    }
    n += std::snprintf(buf + n, size_t(FEN_SIZE - n), " %d %d", fiftyCount(pos), gamePly(pos) / 2 + 1);
    return n;
}
