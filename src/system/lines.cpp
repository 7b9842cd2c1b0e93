#include "system/lines.h"

#include <cstring>

#include "system/platform.h"

namespace {

// One line read ahead by lineWaiting, handed out by the next readInputLine.
char heldLine[256];
bool holding;

// True when the platform reader filled the buffer to its limit without the line end: the
// line goes on. A byte behind the limit, set before the read, tells this apart from a
// shorter line (which may hold zero bytes) whatever the bytes are.
bool readCut(char* buf, int size, bool& more) {
    buf[size - 2] = 1;
    if (!readLine(buf, size)) return false;
    more = buf[size - 2] == 0 && buf[size - 3] != '\n';
    return true;
}

// A line that filled buf to its limit gets its line end in the byte left when nothing but
// the line end (or the end of input) followed: a line end then tells a whole line from a cut one.
bool readWholeLine(char* buf, int size) {
    bool more = false;
    if (!readCut(buf, size, more)) return false;
    if (!more) return true;
    char rest[256];
    const bool read = readCut(rest, int(sizeof rest), more);
    if (!read || (rest[0] == '\n' && rest[1] == 0)) {
        buf[size - 2] = '\n';
        buf[size - 1] = 0;
    }
    while (read && more && readCut(rest, int(sizeof rest), more)) {
    }
    return true;
}

} // namespace

bool readInputLine(char* buf, int size) {
    if (size < 3) {
        if (size > 0) buf[0] = 0;
        return false;
    }
    if (holding) {
        holding = false;
        const size_t n = std::strlen(heldLine) < size_t(size - 1) ? std::strlen(heldLine) : size_t(size - 1);
        std::memcpy(buf, heldLine, n);
        buf[n] = 0;
        return true;
    }
    return readWholeLine(buf, size);
}

bool inputOver() { return !holding && inputEnded(); }

int inputWaiting() { return holding ? 1 : inputPending(); }

bool lineWaiting() {
    if (holding) return true;
    if (!inputPending()) return false;
    holding = readWholeLine(heldLine, int(sizeof heldLine));
    return holding;
}
