/*
 * Cuts lines out of the buffer by advancing start, remembering a CR so that its LF can be dropped
 * later.
 */
#include "system/inputbuffer.h"

#include <cstring>

void dropLfOfCrLf(InputBuffer& in) {
    if (!in.lfOfCrLf || in.buffered() == 0) return;
    if (in.bytes[in.start] == '\n') ++in.start;
    in.lfOfCrLf = false;
}

bool takeLine(InputBuffer& in, char* buf, int limit) {
    dropLfOfCrLf(in);
    const int n = in.buffered() < limit ? in.buffered() : limit;
    const char* from = in.bytes + in.start;
    int len = 0;
    while (len < n && from[len] != '\n' && from[len] != '\r') ++len;
    const bool lineEnd = len < n;
    // No byte of the line is consumed here, so the caller can fill the buffer and retry.
    if (!lineEnd && n < limit && !(in.ended && n > 0)) return false;
    std::memcpy(buf, from, size_t(len));
    if (lineEnd) in.lfOfCrLf = from[len] == '\r';
    in.start += lineEnd ? len + 1 : len;
    // A cut piece of limit characters gets no LF; buf needs limit + 1 bytes.
    if (lineEnd || len < limit) buf[len++] = '\n';
    buf[len] = 0;
    return true;
}
