/*
 * Opens regular files only, either as a read-only stream or as a descriptor held under an
 * exclusive lock, and reads, extends and shortens the held one. The work is written twice, for
 * Windows and for POSIX systems, with the same results to the caller. A held file starts with
 * holdFile, which fills in the descriptor that the length, read, append and cut calls then use,
 * and ends with releaseFile. Those calls return 0 or an errno value, while opening reports its
 * error through a reference.
 */
#include "system/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

// ENODEV is the code the functions below give for a path that exists but is no regular file, so
// the system's own text for it would mislead.
const char* fileErrorText(int error) { return error == ENODEV ? "not a regular file" : std::strerror(error); }

#ifdef _WIN32

namespace {

bool isPlain(const char* path, bool& exists) {
    struct _stat64 st;
    exists = _stat64(path, &st) == 0;
    return exists && (st.st_mode & _S_IFMT) == _S_IFREG;
}

} // namespace

std::FILE* openPlainFile(const char* path, int& error) {
    bool exists;
    if (!isPlain(path, exists)) {
        error = exists ? ENODEV : ENOENT;
        return nullptr;
    }
    std::FILE* f = std::fopen(path, "rb");
    error = f ? 0 : errno;
    return f;
}

HoldResult holdFile(const char* path, HeldFile& f, int& error) {
    bool exists;
    // A missing path passes, since the open below creates it; only something present and not
    // regular is turned away.
    if (!isPlain(path, exists) && exists) return HOLD_NOT_PLAIN;
    f.fd = _open(path, _O_RDWR | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (f.fd < 0) {
        error = errno;
        return HOLD_FAILED;
    }
    // The zeroed OVERLAPPED starts the lock at byte 0 and the two MAXDWORD give the greatest
    // length, so bytes appended later are covered too.
    OVERLAPPED at{};
    if (!LockFileEx(HANDLE(_get_osfhandle(f.fd)), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &at)) {
        const DWORD why = GetLastError();
        if (why == ERROR_NOT_SUPPORTED || why == ERROR_INVALID_FUNCTION) {
            error = ENOLCK;
            // The descriptor stays open here: the file can be used, only without a lock, and still
            // has to be released.
            return HOLD_UNLOCKED;
        }
        releaseFile(f);
        if (why == ERROR_LOCK_VIOLATION || why == ERROR_SHARING_VIOLATION) return HOLD_IN_USE;
        error = EIO;
        return HOLD_FAILED;
    }
    return HOLD_OK;
}

int heldLength(const HeldFile& f, uint64_t& length) {
    const long long n = _filelengthi64(f.fd);
    if (n < 0) return errno;
    length = uint64_t(n);
    return 0;
}

int heldRead(const HeldFile& f, uint64_t offset, void* buf, size_t n, size_t& got) {
    got = 0;
    // Moving the file position does not disturb heldAppend, because _O_APPEND sends each write to
    // the end.
    if (_lseeki64(f.fd, (long long)offset, SEEK_SET) < 0) return errno;
    while (got < n) {
        // _read returns an int, so a request is split into parts of at most 1 GiB: 2.5 GiB goes as
        // 1, 1 and 0.5.
        const unsigned part = n - got > (1u << 30) ? 1u << 30 : unsigned(n - got);
        const int r = _read(f.fd, static_cast<char*>(buf) + got, part);
        if (r < 0) return errno;
        if (r == 0) break;
        got += size_t(r);
    }
    return 0;
}

int heldAppend(const HeldFile& f, const void* bytes, size_t n) {
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        const unsigned part = n > (1u << 30) ? 1u << 30 : unsigned(n);
        const int w = _write(f.fd, p, part);
        if (w <= 0) return w < 0 ? errno : ENOSPC;
        p += w;
        n -= size_t(w);
    }
    return 0;
}

// _chsize_s returns the error code itself, 0 on success, so errno is not consulted.
int heldCut(const HeldFile& f, uint64_t length) { return _chsize_s(f.fd, (long long)length); }

void releaseFile(HeldFile& f) {
    if (f.fd >= 0) _close(f.fd);
    f.fd = -1;
}

#else

namespace {

// stat before any open: opening a named pipe waits for a writer, and opening a device
// may do something of its own.
bool isPlain(const char* path, bool& exists) {
    struct stat st;
    exists = stat(path, &st) == 0;
    return exists && S_ISREG(st.st_mode);
}

// Opens without blocking and checks again what was opened, in case the name was replaced
// in between.
int openPlain(const char* path, int flags) {
    // Failures come back as negated errno values, so one int carries either a descriptor or the
    // reason.
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -ENODEV;
    }
    // Plain files ignore O_NONBLOCK; cleared all the same so that writes wait as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

std::FILE* openPlainFile(const char* path, int& error) {
    bool exists;
    if (!isPlain(path, exists)) {
        error = exists ? ENODEV : ENOENT;
        return nullptr;
    }
    const int fd = openPlain(path, O_RDONLY);
    if (fd < 0) {
        error = -fd;
        return nullptr;
    }
    // On success the stream owns fd and fclose closes it; on failure it is still ours to close.
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        error = errno;
        close(fd);
        return nullptr;
    }
    error = 0;
    return f;
}

HoldResult holdFile(const char* path, HeldFile& f, int& error) {
    bool exists;
    if (!isPlain(path, exists) && exists) return HOLD_NOT_PLAIN;
    const int fd = openPlain(path, O_RDWR | O_CREAT | O_APPEND);
    if (fd == -ENODEV) return HOLD_NOT_PLAIN;
    if (fd < 0) {
        error = -fd;
        return HOLD_FAILED;
    }
    f.fd = fd;
    int r;
    while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        // Kept before releaseFile, whose close may overwrite errno.
        const int why = errno;
        if (why == ENOLCK || why == EOPNOTSUPP || why == ENOSYS) {
            error = why;
            return HOLD_UNLOCKED;
        }
        releaseFile(f);
        if (why == EWOULDBLOCK) return HOLD_IN_USE;
        error = why;
        return HOLD_FAILED;
    }
    return HOLD_OK;
}

int heldLength(const HeldFile& f, uint64_t& length) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) return errno;
    length = uint64_t(st.st_size);
    return 0;
}

int heldRead(const HeldFile& f, uint64_t offset, void* buf, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
        const ssize_t r = pread(f.fd, static_cast<char*>(buf) + got, n - got, off_t(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        // The end of the file is no error: asking for 16 bytes at offset 4 of a 10-byte file
        // returns 0 with got at 6.
        if (r == 0) break;
        got += size_t(r);
    }
    return 0;
}

// A write may take only part of the bytes, so the loop goes on from there; after an error, the
// parts already written remain in the file.
int heldAppend(const HeldFile& f, const void* bytes, size_t n) {
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        const ssize_t w = write(f.fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? errno : ENOSPC;
        p += w;
        n -= size_t(w);
    }
    return 0;
}

int heldCut(const HeldFile& f, uint64_t length) {
    int r;
    while ((r = ftruncate(f.fd, off_t(length))) != 0 && errno == EINTR) {
    }
    return r == 0 ? 0 : errno;
}

// Closing also gives up the lock, and the -1 makes a second call do nothing.
void releaseFile(HeldFile& f) {
    if (f.fd >= 0) close(f.fd);
    f.fd = -1;
}

#endif
