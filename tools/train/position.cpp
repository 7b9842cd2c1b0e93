/*
 * Converts between FEN text, the packed Sample and the network's feature indices. sampleFromFen
 * and flipColours fill a 64-square board and hand it to packBoard; sampleFeatures unpacks the
 * result again. They share one rule: the k-th nibble of pieces belongs to the k-th set bit of
 * occupied, counted from the lowest square, with bit 3 as the colour and the low three bits as the
 * piece code.
 */
#include "position.h"

#include <bit>
#include <sstream>

#include "eval/netfile.h"

namespace {

// Record piece code (PAWN 1, KNIGHT 2, KING 3, BISHOP 5, ROOK 6, QUEEN 7) to the network's
// type (pawn, knight, bishop, rook, queen, king).
constexpr int NET_TYPE[8] = {-1, 0, 1, 5, -1, 2, 3, 4};

// Setting bit 0x20 folds upper case onto lower case. 0 means no piece letter, which sampleFromFen
// reports as an unexpected character.
int codeOfLetter(char c) {
    switch (c | 0x20) {
    case 'p': return 1;
    case 'n': return 2;
    case 'k': return 3;
    case 'b': return 5;
    case 'r': return 6;
    case 'q': return 7;
    default: return 0;
    }
}

// Even pieces take the low nibble and odd ones the high: codes 6, 2, 5 give the bytes 0x26, 0x05.
// The 16 bytes hold 32 pieces, so callers must not pass more.
void packBoard(const int (&board)[64], Sample& s) {
    s.occupied = 0;
    for (auto& p : s.pieces) p = 0;
    int k = 0;
    for (int sq = 0; sq < 64; sq++) {
        if (!board[sq]) continue;
        s.occupied |= uint64_t(1) << sq;
        s.pieces[k >> 1] |= uint8_t(board[sq] << ((k & 1) * 4));
        k++;
    }
}

}  // namespace

int sampleFeatures(const Sample& s, uint16_t* us, uint16_t* them, bool mirrored) {
    uint16_t* view[2];  // White's, Black's
    // blackToMove is used as an index and must be 0 or 1.
    view[s.blackToMove] = us;
    view[s.blackToMove ^ 1] = them;
    // A view's square: flipped vertically for Black, its files flipped while its king is on e-h.
    int flip[2] = {0, 56};
    // A pass of its own, because a king may come after other pieces and its flip applies to all
    // squares of its view.
    if (mirrored) {
        uint64_t occ = s.occupied;
        for (int n = 0; occ; n++) {
            const int sq = std::countr_zero(occ);
            occ &= occ - 1;
            const int code = (s.pieces[n >> 1] >> ((n & 1) * 4)) & 15;
            if ((code & 7) == 3 && netMirrored(sq)) flip[code >> 3] ^= 7;
        }
    }
    uint64_t occ = s.occupied;
    int n = 0;
    while (occ) {
        const int sq = std::countr_zero(occ);
        occ &= occ - 1;
        const int code = (s.pieces[n >> 1] >> ((n & 1) * 4)) & 15;
        const int colour = code >> 3, type = NET_TYPE[code & 7];
        // A view's own pieces take 0 to 383 and the other side's 384 to 767. A white pawn on e2
        // (square 12) is 12 for White and 384 + (12 ^ 56) = 436 for Black; with the files flipped,
        // 11 and 435.
        view[0][n] = uint16_t((colour != 0) * 384 + type * 64 + (sq ^ flip[0]));
        view[1][n] = uint16_t((colour != 1) * 384 + type * 64 + (sq ^ flip[1]));
        n++;
    }
    return n;
}

bool sampleFromFen(const std::string& fen, Sample& s, std::string& error) {
    std::istringstream in(fen);
    std::string placement, side;
    if (!(in >> placement >> side)) {
        error = "a FEN needs at least the placement and the side to move";
        return false;
    }
    int board[64] = {};
    int rank = 7, file = 0, count = 0, kings[2] = {0, 0};
    for (char c : placement) {
        if (c == '/') {
            // Refusing a slash on rank 0 keeps rank, and with it the board index, from going
            // negative.
            if (file != 8 || rank == 0) {
                error = "a rank of the placement does not have 8 squares";
                return false;
            }
            rank--;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) {
                error = "a rank of the placement has more than 8 squares";
                return false;
            }
        } else if (const int code = codeOfLetter(c)) {
            if (file >= 8) {
                error = "a rank of the placement has more than 8 squares";
                return false;
            }
            const int colour = (c >= 'a') ? 1 : 0, sq = rank * 8 + file;
            if (code == 1 && (rank == 0 || rank == 7)) {
                error = "a pawn on the first or last rank";
                return false;
            }
            if (code == 3) kings[colour]++;
            board[sq] = colour << 3 | code;
            file++;
            count++;
        } else {
            error = std::string("unexpected character '") + c + "' in the placement";
            return false;
        }
    }
    if (rank != 0 || file != 8) {
        error = "the placement does not have 8 ranks of 8 squares";
        return false;
    }
    if (kings[0] != 1 || kings[1] != 1) {
        error = "each side needs exactly one king";
        return false;
    }
    // Has to come before packBoard, which would write past pieces.
    if (count > 32) {
        error = "more than 32 pieces";
        return false;
    }
    if (side != "w" && side != "b") {
        error = "the side to move is neither w nor b";
        return false;
    }
    // s is first written here, so a refused FEN leaves it alone. The label is filled with a target
    // of 0 and a drawn result.
    packBoard(board, s);
    s.blackToMove = side == "b";
    s.target = 0;
    s.result = 1;
    return true;
}

Sample flipColours(const Sample& s) {
    int board[64] = {};
    uint64_t occ = s.occupied;
    for (int k = 0; occ; k++) {
        const int sq = std::countr_zero(occ);
        occ &= occ - 1;
        // 56 mirrors the rank and 8 swaps the colour. The order of the squares changes, so the
        // board is packed anew.
        board[sq ^ 56] = ((s.pieces[k >> 1] >> ((k & 1) * 4)) & 15) ^ 8;
    }
    Sample f{};
    packBoard(board, f);
    f.blackToMove = s.blackToMove ^ 1;
    // Both are from the side to move's view, which flips along, so they carry over unchanged.
    f.target = s.target;
    f.result = s.result;
    return f;
}
