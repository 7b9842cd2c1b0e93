#include "game/movetext.h"

#include <cstdio>
#include <cstring>

#include "game/settings.h"
#include "movegen/generate.h"
#include "search/searchthread.h"

namespace {

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// Code of a promotion letter in either case; 0 when it names no piece (the line end too).
int promotionCode(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    for (int k = 1; k < 8; k++)
        if (PIECE_LETTERS[k] == c) return k;
    return 0;
}

} // namespace

int parseMove(Position& pos, char* text, int side, Move expected) {
    int piece = PAWN;
    int p = 0;

    // Castling, with letters or with the digit zero as people and some programs write it, is
    // read as the king's move to its castling square; the buffer is rewritten so that a
    // caller's message shows that move. O-O-O first, since O-O is its prefix. Under Chess960
    // rules the king's square says nothing (it may stay where it is), so the castle of that
    // side is looked for instead.
    const bool castleText = std::strncmp(text, "O-O", 3) == 0 || std::strncmp(text, "0-0", 3) == 0;
    if (castleText && pos.chess960) {
        const bool queenSide = text[3] == '-' && text[4] == text[0];
        auto isCastle = [&](Move m) { return moveIsCastle960(m) && (moveTo(m) < moveFrom(m)) == queenSide; };
        if (expected) return isCastle(expected) ? expected : 0;
        MoveList list;
        generateLegal(pos, side, list);
        for (int i = 0; i < list.count; i++)
            if (isCastle(list.move[i])) return list.move[i];
        return 0;
    }
    if (castleText) {
        bool queenSide = text[3] == '-' && text[4] == text[0];
        text[0] = 'K';
        text[1] = queenSide ? 'c' : 'g';
        text[2] = side ? '8' : '1';
        text[3] = 0;
        piece = KING;
        p = 1;
    } else if (text[0] >= 'A' && text[0] <= 'Z') {
        switch (text[0]) {
        case 'B': piece = BISHOP; break;
        case 'K': piece = KING; break;
        case 'N': piece = KNIGHT; break;
        case 'P': piece = PAWN; break;
        case 'Q': piece = QUEEN; break;
        case 'R': piece = ROOK; break;
        default: return -1;
        }
        p = 1;
    }

    if (text[p] == 'x') p++;
    int hintFile = -1, hintRank = -1;
    if (isRank(text[p])) {
        hintRank = text[p] - '1';
        p++;
        if (text[p] == 'x') p++;
    }
    if (!isFile(text[p])) return -1;
    int file = text[p] - 'a';
    p++;
    if (text[p] == 'x') p++;
    if (isFile(text[p])) {
        hintFile = file;
        hintRank = -1;
        file = text[p] - 'a';
        p++;
    }
    if (!isRank(text[p])) return -1;
    int target = file + 8 * (text[p] - '1');
    p++;

    int origin = -1;
    int promotion = 0;
    signed char n = static_cast<signed char>(text[p]);
    if (n < '0') {
        // Algebraic with nothing after the square: line end, zero, + # ! - or a high byte.
    } else if (n == '=') {
        promotion = promotionCode(text[p + 1]);
    } else {
        if (!isFile(text[p]) || !isRank(text[p + 1])) return -1;
        origin = target;
        target = (text[p] - 'a') + 8 * (text[p + 1] - '1');
        promotion = promotionCode(text[p + 2]);
    }

    auto fits = [&](Move m) {
        if (moveTo(m) != target) return false;
        if (origin >= 0) {
            if (moveFrom(m) != origin) return false;
        } else if (movePiece(m) != piece) {
            return false;
        }
        if (hintFile >= 0 && (moveFrom(m) & 7) != hintFile) return false;
        if (hintRank >= 0 && (moveFrom(m) >> 3) != hintRank) return false;
        if (promotion && movePromotion(m) != promotion) return false;
        return true;
    };

    if (expected) return fits(expected) ? expected : 0;

    MoveList list;
    generateLegal(pos, side, list);
    for (int i = 0; i < list.count; i++)
        if (fits(list.move[i])) return list.move[i];
    return 0;
}

int formatGameMove(Move m, char* buf) {
    if (!moveIsCastle960(m)) return formatMove(m, buf);
    const char* text = moveTo(m) > moveFrom(m) ? "O-O" : "O-O-O";
    std::strcpy(buf, text);
    return int(std::strlen(text));
}

void printPvLine() { printPvLine(mainThread.pv[0]); }

void printPvLine(const Move* line) {
    // One write for the whole line: standard output is unbuffered.
    char buf[MAX_PLY * 6 + 16];
    int n = 0;
    if (ponderMove && pondering) {
        buf[n++] = '(';
        n += formatGameMove(ponderMove, buf + n);
        buf[n++] = ')';
        buf[n++] = ' ';
    }
    for (int i = 0; i < MAX_PLY && line[i]; i++) {
        n += formatGameMove(line[i], buf + n);
        buf[n++] = ' ';
    }
    std::fwrite(buf, 1, size_t(n), stdout);
}
