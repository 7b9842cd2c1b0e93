#include "system/platform.h"

#include <cstring>

#ifdef _WIN32

#include <conio.h>
#include <cstdio>
#include <windows.h>

uint8_t inputInitDone;
HANDLE stdinHandle;
uint8_t stdinIsPipe;
static bool inputEof;

int inputPending() {
    if (inputEof) return 0;
    if (!inputInitDone) {
        inputInitDone = 1;
        stdinHandle = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode;
        stdinIsPipe = !GetConsoleMode(stdinHandle, &mode);
    }
    if (stdinIsPipe) {
        DWORD avail = 0;
        if (!PeekNamedPipe(stdinHandle, nullptr, 0, nullptr, &avail, nullptr)) return 1;
        return int(avail > 0x7fffffff ? 0x7fffffff : avail);
    }
    return _kbhit();
}

bool readLine(char* buf, int size) {
    if (size <= 0) return false;
    buf[0] = 0;
    if (size < 3 || inputEof) return false;
    // stdin is unbuffered, so nothing is read ahead of this line and the pipe test stays true.
    if (!std::fgets(buf, size - 1, stdin)) {
        buf[0] = 0;
        inputEof = true;
        return false;
    }
    return true;
}

bool inputEnded() { return inputEof; }

uint64_t getTime() { return GetTickCount64(); }

void adviseHugePages(void*, size_t) {}

#else

#include <cerrno>
#include <ctime>
#include <poll.h>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <unistd.h>

// Our own buffer over read(0): poll() sees the descriptor, so no line may wait in a
// stdio buffer where it cannot see it. Whatever sits here counts as pending too.
static char inBuf[4096];
static int inStart, inEnd;
static bool inputEof;  // a read met the end of input or failed

static int buffered() { return inEnd - inStart; }

// Reads once more into the buffer; false at the end of input or on an error.
static bool fillBuffer() {
    if (inStart > 0) {
        std::memmove(inBuf, inBuf + inStart, size_t(buffered()));
        inEnd -= inStart;
        inStart = 0;
    }
    if (inEnd == int(sizeof inBuf)) return true;
    ssize_t n;
    do n = ::read(0, inBuf + inEnd, sizeof inBuf - size_t(inEnd));
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        inputEof = true;
        return false;
    }
    inEnd += int(n);
    return true;
}

int inputPending() {
    if (buffered() > 0) return 1;
    if (inputEof) return 0;
    pollfd p = {0, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    // A writer that went away counts as pending: the next read sees the end.
    return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

// fgets(buf, size - 1) semantics: at most size - 2 characters, the line end included
// when it fits; the rest of a longer line comes with the next call.
bool readLine(char* buf, int size) {
    if (size <= 0) return false;
    buf[0] = 0;
    if (size < 3) return false;
    int limit = size - 2;
    for (;;) {
        int n = buffered() < limit ? buffered() : limit;
        const char* nl = static_cast<const char*>(std::memchr(inBuf + inStart, '\n', size_t(n)));
        if (nl) n = int(nl - (inBuf + inStart)) + 1;
        if (nl || n == limit || (inputEof && n > 0)) {
            std::memcpy(buf, inBuf + inStart, size_t(n));
            buf[n] = 0;
            inStart += n;
            return true;
        }
        if (inputEof || !fillBuffer()) {
            if (buffered() == 0) return false;
        }
    }
}

bool inputEnded() { return inputEof && buffered() == 0; }

uint64_t getTime() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

void adviseHugePages(void* start, size_t bytes) {
#ifdef MADV_HUGEPAGE
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

#endif
