/*
 * Turns a move into coordinate text; printMove formats into a local buffer first, and the
 * terminating zero formatMove adds is what lets fputs stop.
 */
#include "position/notation.h"

#include <cstdio>

int formatMove(Move m, char* buf) {
    int from = moveFrom(m), to = moveTo(m);
    buf[0] = char('a' + (from & 7));
    buf[1] = char('1' + (from >> 3));
    buf[2] = char('a' + (to & 7));
    buf[3] = char('1' + (to >> 3));
    int n = 4;
    if (int promo = movePromotion(m)) buf[n++] = char(PIECE_LETTERS[promo] + 32);
    buf[n] = 0;
    return n;
}

void printMove(Move m) {
    char buf[8];
    formatMove(m, buf);
    std::fputs(buf, stdout);
}
