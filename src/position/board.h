#pragma once
// The position type and its encodings.
#include <bit>
#include <cstdint>

using Square = int;        // 0..63, a1 = 0, h8 = 63; file = s & 7, rank = s >> 3
using Bitboard = uint64_t; // bit n = square n
using Move = int;          // packed, see below; 0 = no move / the null move

enum { WHITE = 0, BLACK = 1 };

// Piece codes. Among the sliders bit 0 marks a diagonal mover, bit 1 a straight mover.
// ENP is no piece: as a captured code it marks an en-passant capture, and pieceOn()
// returns it for an empty square.
enum { NO_PIECE = 0, PAWN = 1, KNIGHT = 2, KING = 3, ENP = 4, BISHOP = 5, ROOK = 6, QUEEN = 7 };

inline constexpr int PIECE_VALUE[8] = {0, 100, 290, 0, 100, 310, 500, 980};
inline constexpr int PIECE_WEIGHT[8] = {0, 0, 2, 0, 0, 3, 5, 9};
inline constexpr char PIECE_LETTERS[] = "*PNK.BRQ"; // lower case = letter + 32

// stateFlags: bits 0-5 en-passant square (0 = none), bits 6-9 castling rights.
// The two rights of side c are 0x140 << c.
enum { CASTLE_WK = 64, CASTLE_BK = 128, CASTLE_WQ = 256, CASTLE_BQ = 512 };

inline constexpr int MAX_PLY = 128;
inline constexpr int MAX_MOVES = 256;

// Move word:
//   bits  0-5  from      bits 13-15 piece
//   bits  6-11 to        bits 16-18 promotion (0 none)
//   bit  12    side      bits 19-21 captured (0 none, ENP for en passant)
//   bit  22    castling under Chess960 rules (MOVE_CASTLE)
// A standard castle is the king's move of two files (e1g1) without bit 22. Under Chess960
// rules every castle is the king "taking" its own rook, to = the rook's square, with bit 22:
// there the king may end on its own square or where the rook stands, and f1g1 may be both
// a plain move and a castle, so only the flag tells them apart.
inline constexpr int MOVE_CASTLE = 1 << 22;
inline constexpr int MOVE_BITS = 23;
inline constexpr int moveFrom(Move m) { return m & 63; }
inline constexpr int moveTo(Move m) { return (m >> 6) & 63; }
inline constexpr int moveSide(Move m) { return (m >> 12) & 1; }
inline constexpr int movePiece(Move m) { return (m >> 13) & 7; }
inline constexpr int movePromotion(Move m) { return (m >> 16) & 7; }
inline constexpr int moveCaptured(Move m) { return (m >> 19) & 7; }
inline constexpr bool moveIsCastle960(Move m) { return (m & MOVE_CASTLE) != 0; }
inline constexpr bool moveIsQuiet(Move m) { return (m & (63 << 16)) == 0; } // no capture, no promotion
inline constexpr Move packMove(int from, int to, int side, int piece, int promotion = 0, int captured = 0) {
    return from | to << 6 | side << 12 | piece << 13 | promotion << 16 | captured << 19;
}

// The pieces: what makeMove changes apart from the state words. The search saves and
// restores this block whole by struct copy; make and unmake keep every field but bookActive
// incrementally.
struct Board {
    uint64_t hashKey;          // XOR of the piece-square keys of all pieces, kings included
    int32_t kingSquare[2];
    int32_t pieceWeight[2];    // knights 2, bishops 3, rooks 5, queens 9
    int32_t materialScore;     // White minus Black, centipawns, kings excluded
    Bitboard colourBoard[2];
    Bitboard occupied;         // always colourBoard[WHITE] | colourBoard[BLACK]
    Bitboard pieceBoard[8];    // by piece code, both colours; 0 and ENP stay empty
    uint8_t bookActive;        // the opening book may still be consulted
};

// gameCounter: bits 0-9 the ply (GAME_PLIES entries in the ply-indexed stacks), bits 10-16
// the fifty-move count; FIFTY_UNIT is one step of that count.
inline constexpr int GAME_PLIES = 1024;
inline constexpr int PLY_MASK = GAME_PLIES - 1;
inline constexpr int FIFTY_UNIT = GAME_PLIES;

// A game position: the pieces, the side to move, the two state words and the stacks that
// the repetition test and takeBack read. A value: the game of each protocol is one, each
// search thread works on its own copy, and a test may hold several.
struct Position : Board {
    int sideToMove;
    int stateFlags;                 // 10 bits, see above
    int gameCounter;                // bits 0-9 ply, bits 10-16 fiftyCount
    int setupPly;                   // the ply at which the position was set up
    // Castling. The rook of each right, by right bit - 6 (WK, BK, WQ, BQ): the corners in
    // standard chess, the files the FEN named under Chess960 rules. castleMask[s] keeps
    // the rights that survive a rook leaving or being taken on s.
    uint8_t chess960;               // Chess960 rules: castles carry MOVE_CASTLE
    uint8_t shredderFen;            // the castling field was read as rook files (HAha)
    int8_t castleRook[4];
    uint16_t castleMask[64];
    uint64_t castleKey;             // in fullKey: the rooks of the Chess960 rights away from the corners, else 0
    uint64_t undoStack[GAME_PLIES]; // gameCounter | stateFlags << 17 | move << 27 (MOVE_BITS), indexed by ply
    uint64_t keyHistory[GAME_PLIES]; // fullKey of the position at each ply of the current line
};

inline int gamePly(const Position& p) { return p.gameCounter & PLY_MASK; }
inline int fiftyCount(const Position& p) { return p.gameCounter >> 10; }
inline int epSquare(const Position& p) { return p.stateFlags & 63; }
// The undo entry of a move (0 for the null move) made from the current state words, and
// the way back to those words.
inline uint64_t undoEntry(const Position& p, Move m) {
    return uint64_t(p.gameCounter) | uint64_t(p.stateFlags) << 17 | uint64_t(uint32_t(m)) << 27;
}
inline void restoreStateWords(Position& p, uint64_t e) {
    p.gameCounter = int(e & 0x1ffff);
    p.stateFlags = int((e >> 17) & 0x3ff);
}

// Lowest set square, cleared from the set; 64 for an empty set.
inline int popLowest(Bitboard& b) {
    if (!b) return 64;
    int s = std::countr_zero(b);
    b &= b - 1;
    return s;
}

// Kind on a square, colour ignored; ENP for an empty square.
inline int pieceOn(const Board& pos, Square s) {
    Bitboard b = Bitboard(1) << s;
    if (pos.pieceBoard[PAWN] & b) return PAWN;
    if (pos.pieceBoard[KNIGHT] & b) return KNIGHT;
    if (pos.pieceBoard[KING] & b) return KING;
    if (pos.pieceBoard[BISHOP] & b) return BISHOP;
    if (pos.pieceBoard[ROOK] & b) return ROOK;
    if (pos.pieceBoard[QUEEN] & b) return QUEEN;
    return ENP;
}
