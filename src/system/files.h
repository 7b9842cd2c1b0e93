#pragma once
// Files named on the command line that must never block, never be shared by mistake and
// never be left half-written: plain files opened without waiting on a named pipe, and an
// output file that one process at a time holds. Errors are errno values (0: none).
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The text for an error of these functions: "not a regular file" for ENODEV, else the
// system's own.
const char* fileErrorText(int error);

// Opens path for reading when it is a regular file; nullptr otherwise, with error set
// (ENODEV for a directory, a device, a named pipe or a socket, which a read would never
// end or would block on). The open itself never blocks.
std::FILE* openPlainFile(const char* path, int& error);

// An output file held by one process: open for reading and appending, created when
// missing, and locked so that another process asking for it is refused until this one
// lets it go or ends. A forked child lets its copy go (releaseFile), which leaves the
// parent's lock as it is, so that the lock ends with the parent.
struct HeldFile {
    int fd = -1;
};

enum HoldResult { HOLD_OK, HOLD_UNLOCKED, HOLD_NOT_PLAIN, HOLD_IN_USE, HOLD_FAILED };

// HOLD_UNLOCKED: open, but the file system offers no lock (error says why); the caller
// decides. HOLD_NOT_PLAIN leaves whatever is at path untouched (nothing is created,
// nothing blocks); HOLD_FAILED sets error.
HoldResult holdFile(const char* path, HeldFile& f, int& error);
int heldLength(const HeldFile& f, uint64_t& length);
// Reads up to n bytes at offset into buf; got is what was read (0 at the end).
int heldRead(const HeldFile& f, uint64_t offset, void* buf, size_t n, size_t& got);
// Writes all n bytes at the end of the file.
int heldAppend(const HeldFile& f, const void* bytes, size_t n);
// Cuts the file to length bytes.
int heldCut(const HeldFile& f, uint64_t length);
// Lets the file go, and its lock with the last copy.
void releaseFile(HeldFile& f);
