#pragma once
// The only operating-system dependent code: input test, line reading and the clock.
#include <cstddef>
#include <cstdint>

// Makes standard input ready for the calls below; call it at start-up, before any search
// (on Windows it starts the thread that reads standard input; later calls do nothing).
void startInput();
// Not 0 when input is waiting on standard input; never blocks, never consumes a line.
// The end of input counts as waiting until readLine has returned false for it, however
// the last line ended; after that nothing more is reported.
int inputPending();
// Reads one line, at most size - 2 characters plus the line end when it fits, zero-terminated.
// LF, CR and CR LF each end a line, handed out as one LF; a last line without its line end
// gets one. Returns false at the end of input or on a read error (buf is then empty).
bool readLine(char* buf, int size);
// True once a read has met the end of input.
bool inputEnded();
// Monotonic milliseconds.
uint64_t getTime();
// The machine's physical memory in bytes; 0 when the system does not say.
uint64_t physicalMemory();
// Asks the system to back a large static table with huge pages; a hint, harmless where
// it is not offered. Call it before the table is first touched.
void adviseHugePages(void* start, size_t bytes);
// Sends standard output and standard error nowhere until restoreStandardStreams, for a
// library that writes on them in words of its own. Not nested; main thread only.
void silenceStandardStreams();
void restoreStandardStreams();
