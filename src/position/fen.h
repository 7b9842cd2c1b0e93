#pragma once
// Position setup from FEN, and the hash keys.
#include "position/board.h"

extern uint64_t zobrist[4096]; // piece keys at side << 9 | kind << 6 | square, state keys from 1024 on

// Fills zobrist from the linear congruential generator; the first step of start-up.
void initZobrist();

// Replaces p by the position the FEN text describes and records its fullKey in keyHistory
// at its ply. Returns false, changing nothing, when the board field is malformed (not eight
// ranks of eight squares, or a character that is no piece letter, digit 1 to 8 or "/") or
// the position cannot be played (a side without exactly one king, more than 16 men, 8
// pawns or 8 pieces beyond the first set a side, or the side not to move in check). Nothing else is touched: the caller clears the
// table when the game starts afresh.
// With chess960 the castling field may name the rooks by file as well (Shredder-FEN "HAha",
// or X-FEN, where K and Q stand for the outermost rook on that side of the king); a letter
// that names no rook of that side on its first rank beside its king on that rank is refused.
bool setupPosition(Position& p, const char* text, bool chess960 = false);
// The FEN of p, its castling field in the form it was read in (rook files after a Shredder-FEN,
// else KQkq with a file letter only where K or Q would name another rook). buf holds at
// least FEN_SIZE bytes; returns the length.
inline constexpr int FEN_SIZE = 96;
int formatFen(const Position& p, char* buf);

// hashKey with the key of the side to move, the whole stateFlags word and the castling rooks.
inline uint64_t fullKey(const Position& p, int side) {
    return p.hashKey ^ zobrist[1024 + 2048 * side + p.stateFlags] ^ p.castleKey;
}

// Piece code of a FEN letter; colour is set for a recognised letter and left alone otherwise.
int pieceFromLetter(char letter, int& colour);
