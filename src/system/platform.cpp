#include "system/platform.h"

#include <cstring>

#include "system/inputbuffer.h"

// Standard input passes through this buffer on every system; how it gets filled differs.
static InputBuffer input;
static bool endTold;  // a readLine has returned false for the end of input

static int buffered() { return input.buffered(); }

#ifdef _WIN32

#include <windows.h>

// A thread blocks in ReadFile on standard input and appends what it reads to the buffer.
// No test of the handle itself answers for every kind of input (a console, a pipe from a
// Windows parent, a pipe or file inherited from another system), but what the thread has
// read is known exactly. The buffer is consumed as on POSIX; everything here is guarded
// by inLock, and inChanged is signalled whenever bytes, room or the end arrive. The lock
// and the condition are plain structures with nothing to destroy, so the program may end
// while the thread still waits.
static bool readerDone;  // the reader met the end of input or an error (input.ended: a readLine met it)
static SRWLOCK inLock = SRWLOCK_INIT;
static CONDITION_VARIABLE inChanged = CONDITION_VARIABLE_INIT;
static bool readerStarted;  // main thread only

namespace {
struct Locked {
    Locked() { AcquireSRWLockExclusive(&inLock); }
    ~Locked() { ReleaseSRWLockExclusive(&inLock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};
}  // namespace

static void waitForChange() { SleepConditionVariableSRW(&inChanged, &inLock, INFINITE, 0); }

// One byte into the buffer, waiting while it is full; inLock is held.
static void append(char c) {
    if (input.end == int(sizeof input.bytes)) {
        // A line reader may be waiting for the bytes appended so far: it must hear of them
        // before this thread waits for room, or each would wait for the other.
        WakeAllConditionVariable(&inChanged);
        while (input.start == 0) waitForChange();
        std::memmove(input.bytes, input.bytes + input.start, size_t(buffered()));
        input.end -= input.start;
        input.start = 0;
    }
    input.bytes[input.end++] = c;
}

// Every byte goes into the buffer as it came: the line ends, CR LF included, are read by
// takeLine on every system.
static DWORD WINAPI readInput(void* handle) {
    static char chunk[4096];
    const HANDLE in = handle;
    DWORD mode;
    // Typed at the start of a console line, Ctrl-Z ends the input, as in the C run-time's
    // text mode.
    const bool console = GetConsoleMode(in, &mode);
    for (;;) {
        DWORD got = 0;
        const bool ok = ReadFile(in, chunk, sizeof chunk, &got, nullptr);
        Locked lock;
        if (!ok || got == 0 || (console && chunk[0] == 0x1a)) {
            readerDone = true;
            WakeAllConditionVariable(&inChanged);
            return 0;
        }
        for (DWORD i = 0; i < got; ++i) append(chunk[i]);
        WakeAllConditionVariable(&inChanged);
    }
}

void startInput() {
    if (readerStarted) return;
    readerStarted = true;
    // Never joined: the program ends while the thread still waits in ReadFile. Without
    // the thread no input can arrive, which is the end of input.
    HANDLE t = CreateThread(nullptr, 0, readInput, GetStdHandle(STD_INPUT_HANDLE), 0, nullptr);
    if (t) CloseHandle(t);
    else readerDone = true;
}

// Waits until the reader adds bytes; false once it has met the end with nothing more.
// inLock is held.
static bool fillBuffer() {
    const int had = buffered();
    while (buffered() == had && !readerDone) waitForChange();
    if (buffered() > had) return true;
    input.ended = true;
    return false;
}

int inputPending() {
    startInput();
    Locked lock;
    dropLfOfCrLf(input);
    if (buffered() > 0) return 1;
    // The end counts as pending from the moment the reader meets it, as a closed pipe does
    // on POSIX, until a readLine has reported it.
    return readerDone && !endTold ? 1 : 0;
}

// Structured as the POSIX reader below, with the same limits.
bool readLine(char* buf, int size) {
    if (size <= 0) return false;
    buf[0] = 0;
    if (size < 3) return false;
    startInput();
    Locked lock;
    for (;;) {
        if (takeLine(input, buf, size - 2)) {
            WakeAllConditionVariable(&inChanged);  // room for a reader waiting on a full buffer
            return true;
        }
        if ((input.ended || !fillBuffer()) && buffered() == 0) {
            endTold = true;
            return false;
        }
    }
}

bool inputEnded() {
    Locked lock;
    dropLfOfCrLf(input);
    return input.ended && buffered() == 0;
}

// The performance counter: a tick counter would move in steps of 10 to 16 ms.
uint64_t getTime() {
    static const uint64_t freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return uint64_t(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const uint64_t t = uint64_t(c.QuadPart);
    return t / freq * 1000 + t % freq * 1000 / freq;
}

uint64_t physicalMemory() {
    MEMORYSTATUSEX m;
    m.dwLength = sizeof m;
    return GlobalMemoryStatusEx(&m) ? uint64_t(m.ullTotalPhys) : 0;
}

// Large pages need a privilege that a user seldom holds; the table does without them.
void adviseHugePages(void*, size_t) {}

#else

#include <cerrno>
#include <ctime>
#include <poll.h>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <unistd.h>

// The buffer is filled by read(0): poll() sees the descriptor, so no line may wait in a
// stdio buffer where it cannot see it. Whatever sits in the buffer counts as pending too.

// Whether the end of input waits for a reader: once a read has met it, until a readLine
// has reported it. A search that read the last line, unterminated, must still hear of it.
static bool endWaiting() { return input.ended && !endTold; }

// Reads once more into the buffer; false at the end of input or on an error.
static bool fillBuffer() {
    if (input.start > 0) {
        std::memmove(input.bytes, input.bytes + input.start, size_t(buffered()));
        input.end -= input.start;
        input.start = 0;
    }
    if (input.end == int(sizeof input.bytes)) return true;
    ssize_t n;
    do n = ::read(0, input.bytes + input.end, sizeof input.bytes - size_t(input.end));
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        input.ended = true;
        return false;
    }
    input.end += int(n);
    return true;
}

void startInput() {}

int inputPending() {
    dropLfOfCrLf(input);
    if (buffered() > 0 || endWaiting()) return 1;
    if (input.ended) return 0;
    pollfd p = {0, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    // A writer that went away counts as pending: the next read sees the end.
    if (r <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return 0;
    // What waits may be only the LF of a CR LF, which is no line: it is read (the read
    // cannot block now) so that a search never waits in readLine for a line that is not
    // coming.
    if (!input.lfOfCrLf) return 1;
    fillBuffer();
    dropLfOfCrLf(input);
    return buffered() > 0 || endWaiting() ? 1 : 0;
}

// fgets(buf, size - 1) semantics: at most size - 2 characters, the line end included
// when it fits; the rest of a longer line comes with the next call.
bool readLine(char* buf, int size) {
    if (size <= 0) return false;
    buf[0] = 0;
    if (size < 3) return false;
    for (;;) {
        if (takeLine(input, buf, size - 2)) return true;
        if ((input.ended || !fillBuffer()) && buffered() == 0) {
            endTold = true;
            return false;
        }
    }
}

bool inputEnded() {
    dropLfOfCrLf(input);
    return input.ended && buffered() == 0;
}

uint64_t getTime() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

uint64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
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

#include <cstdio>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#define dupFd _dup
#define dup2Fd _dup2
#define closeFd _close
#define NULL_DEVICE "NUL"
#define openFd _open
#define WRITE_ONLY _O_WRONLY
#else
#include <unistd.h>
#define dupFd dup
#define dup2Fd dup2
#define closeFd close
#define NULL_DEVICE "/dev/null"
#define openFd open
#define WRITE_ONLY O_WRONLY
#endif

static int savedStreams[2] = {-1, -1};

void silenceStandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    const int nowhere = openFd(NULL_DEVICE, WRITE_ONLY);
    if (nowhere < 0) return;
    for (int fd = 1; fd <= 2; fd++) {
        savedStreams[fd - 1] = dupFd(fd);
        if (savedStreams[fd - 1] >= 0) dup2Fd(nowhere, fd);
    }
    closeFd(nowhere);
}

void restoreStandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 1; fd <= 2; fd++) {
        if (savedStreams[fd - 1] < 0) continue;
        dup2Fd(savedStreams[fd - 1], fd);
        closeFd(savedStreams[fd - 1]);
        savedStreams[fd - 1] = -1;
    }
}
