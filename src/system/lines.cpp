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

bool readWholeLine(char* buf, int size) {
    bool more = false;
    if (!readCut(buf, size, more)) return false;
    char rest[256];
    while (more && readCut(rest, int(sizeof rest), more)) {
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
        const size_t n = std::strlen(heldLine) < size_t(size - 2) ? std::strlen(heldLine) : size_t(size - 2);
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
