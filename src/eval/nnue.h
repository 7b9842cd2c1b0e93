#pragma once
// The network: (768 -> NET_HIDDEN) x 2 -> 1 with SCReLU, or in version 2 the same with inputs
// mirrored by the viewer's king and 8 output buckets by material, quantised to int16 (file
// layout in eval/netfile.h). Its evaluation is a pure function of two accumulators, which the search
// thread keeps (search/searchthread.h); this unit holds the one loaded network, its loading
// and checks, and the accumulator arithmetic with its SIMD paths.
#include <cstddef>
#include <cstdint>

#include "eval/netfile.h"
#include "position/board.h"

inline constexpr int NET_HIDDEN = 256;
inline constexpr int NET_QA = 255;
inline constexpr int NET_QB = 64;
inline constexpr int NET_MAX_SCALE = 4096;

struct alignas(64) Network {
    int16_t featureWeights[NET_INPUTS * NET_HIDDEN];             // a row of NET_HIDDEN per feature
    int16_t bias[NET_HIDDEN];
    int16_t outWeights[NET_OUTPUT_BUCKETS][2 * NET_HIDDEN];      // a bucket's row, the side to move's half first
    int16_t outBias[NET_OUTPUT_BUCKETS];
    int32_t scale;
    int32_t buckets;    // output rows in use: 1 (version 1) or NET_OUTPUT_BUCKETS
    uint32_t version;   // the file's format version
    bool mirrored;      // a view flips the files while its king stands on files e-h
};

// The network in use. Written only by the loaders, between searches; read by every search
// thread. netReady is false until a network has loaded; netGeneration counts the loads, so
// that an evaluation cached under one network is never served under the next.
extern Network network;
extern bool netReady;
extern uint32_t netGeneration;
// The "Use NNUE" setting; the search uses the network when this is set and one is ready.
extern bool nnueEnabled;
// The network's source as the EvalFile option shows it: "<embedded>" or the path loaded.
const char* netSourceName();
// The loaded network's architecture in words, e.g. "(768 -> 256) x 2 -> 1".
const char* netArchitectureName();

// Loads a network image, after every check of its header, length, checksum and ranges
// (none of the sums the evaluation forms may overflow). On refusal returns false, puts the
// reason (no line end) into reason, and the network in use stays as it was.
bool loadNetwork(const uint8_t* data, size_t size, char* reason, size_t reasonSize);
// The same from a file: missing, unreadable and non-regular files are refused too.
bool loadNetworkFile(const char* path, char* reason, size_t reasonSize);
// The network built into the program (nets/zandorth.nnue).
bool loadEmbeddedNetwork(char* reason, size_t reasonSize);

// Feature changes of one move, as White sees them unmirrored: index colour * 384 + type * 64 +
// square. refresh has bit side set when the mover's king crossed the d/e line of a mirrored
// network: that view is then built from scratch, not from the changes.
struct NetChange {
    uint8_t adds, subs;
    uint16_t add[2], sub[2];
    uint8_t refresh;
};
// The changes m (made by side, from the board before it) brings: a quiet move one out and
// one in, a capture two out, castling two and two, a promotion the pawn out and its piece in.
void recordNetChange(NetChange& c, Move m, int side);

// Accumulators: [perspective][unit], perspective WHITE or BLACK.
using NetAccumulator = int16_t[2][NET_HIDDEN];
// From scratch: biases plus the rows of every piece on the board.
void netRefresh(const Board& pos, NetAccumulator& acc);

// One entry of a search thread's accumulator stack: the accumulators of a node, and the
// feature changes of the move that led to it from the entry below. A view's computed is
// false until an evaluation needs it; mirrored says how a computed view reads the files.
struct alignas(64) NetEntry {
    NetAccumulator acc;
    NetChange change;
    bool computed[2];
    bool mirrored[2];
};
// Both views of e from scratch for pos.
void netRefreshEntry(NetEntry& e, const Board& pos);
// Brings both views of stack[top], whose board is pos, up to date: each from the last entry
// below where that view is computed, through the changes between; from scratch when a king
// crossing lies between (only the top's board is at hand). stack[0] is always computed.
void netBringUp(NetEntry* stack, int top, const Board& pos);
// Centipawns for the side whose accumulator is us, on a board of men men, within
// +-NET_EVAL_LIMIT.
int netOutput(const int16_t* us, const int16_t* them, int men);
// Centipawns from side's point of view, refreshed from scratch (cross-checks and tests).
int netEvaluate(const Board& pos, int side);

// The SIMD paths, for the test that compares them: the kernels of a path, or nullptr when
// this program or this processor cannot run it. The engine itself uses the best path its
// compile flags allow (netPathInUse).
enum NetPath { NET_PATH_PLAIN, NET_PATH_SSE2, NET_PATH_AVX2, NET_PATH_COUNT };
struct NetKernels {
    const char* name;
    // dst = src + the rows in add - the rows in sub, NET_HIDDEN units.
    void (*update)(int16_t* dst, const int16_t* src, const int16_t* const* add, int adds, const int16_t* const* sub,
                   int subs);
    // sum over units of screlu(us) * w[i] + screlu(them) * w[N + i].
    int32_t (*output)(const int16_t* us, const int16_t* them, const int16_t* w);
};
const NetKernels* netKernels(NetPath path);
NetPath netPathInUse();

// The network in use in one line (its source, the path or the built-in one, its
// architecture and its size in bytes), cut to n - 1 characters; call only when netReady.
inline constexpr size_t MAX_NET_DESCRIPTION = 4096 + 160;
void describeNetwork(char* out, size_t n);
