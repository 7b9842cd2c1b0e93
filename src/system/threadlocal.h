#pragma once
// Storage of the search threads' own state. Where the compiler keeps thread-local variables
// at a fixed offset from the thread pointer, each search thread has its own board, stacks
// and tables (THREAD_STATE is thread_local). MinGW's GCC would emulate them with a call at
// every access, which costs the search two thirds of its speed: there the state stays
// global and the search keeps to one thread.
#if defined(_WIN32) && !defined(__clang__)
#define THREAD_STATE
inline constexpr bool PARALLEL_SEARCH = false;
#else
#define THREAD_STATE thread_local
inline constexpr bool PARALLEL_SEARCH = true;
#endif
