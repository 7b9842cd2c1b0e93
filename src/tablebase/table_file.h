#pragma once
// The check of a table file before the probing library maps it: everything the library reads
// from the file, read here first the same way and held to what a sound table holds. The
// library trusts its files (a bad offset or symbol sends it outside the mapping); a file that
// fails here is never handed to it.
#include <cstddef>
#include <cstdint>
#include <string>

// Files up to this size are checked through and through: besides the headers, every entry of
// the index and size tables and every compressed block is decoded. Larger files (the tables
// of six pieces and more) get the header and length checks only, which read their first
// TABLE_HEADER_BYTES.
constexpr uint64_t TABLE_DEEP_CHECK_BYTES = 64ull << 20;
constexpr size_t TABLE_HEADER_BYTES = 1 << 20;

// What is wrong with the table named stem (KQvKR) of kind wdl (else distance) whose first
// bytes are data[0..size) out of a file of fileSize bytes; empty when it is sound. size is
// fileSize for a file up to TABLE_DEEP_CHECK_BYTES, else at most TABLE_HEADER_BYTES.
std::string tableDataFault(const uint8_t* data, size_t size, uint64_t fileSize, const std::string& stem, bool wdl);

// The same for a file on disk, which is read only when it is a regular file (a named pipe, a
// device or a folder is never opened): empty when it is sound, else the reason, such as
// "not a regular file", "permission denied", "too many open files" or "damaged (...)".
std::string tableFileFault(const std::string& file, const std::string& stem, bool wdl);
