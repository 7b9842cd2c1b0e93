/*
 * Evaluates positions with a small quantised network and keeps its inputs up to date move by move.
 * A loaded file or the built-in image passes through one set of checks before it replaces the
 * global network. Each position has two accumulators, one for each side's view, which hold the
 * hidden biases plus the weight rows of the pieces on the board. A move is first noted as a few
 * rows to add and subtract; the rows are applied only when a score is wanted, and the output step
 * then turns both views into a score. Accumulators are tied to the weights they were summed from,
 * so those made before a load do not fit the network after it.
 */
#include "eval/nnue.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "system/paths.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NET_X86 1
#endif

// Written by the build from nets/zandorth.nnue.
extern const unsigned char EMBEDDED_NET[];
extern const size_t EMBEDDED_NET_SIZE;

Network network;
bool netReady = false;
// Goes up by one with each successful load and stays put on a refused one, so a change in it means
// that values worked out earlier come from other weights.
uint32_t netGeneration = 0;
bool nnueEnabled = false;

namespace {

constexpr int N = NET_HIDDEN;
// A file this long is no network of ours whatever its header says; it is not read whole.
constexpr uintmax_t NET_FILE_LIMIT = 64u << 20;
constexpr int MAX_SOURCE = 4096;
// The text "<embedded>" is also the mark by which describeNetwork tells the built-in network from
// a file, so the places that use it must agree.
char netSource[MAX_SOURCE] = "<embedded>";
size_t netSourceBytes; // the size of the file or image the network in use came from

// Engine piece code -> the file's type (pawn, knight, bishop, rook, queen, king).
constexpr int NET_TYPE[8] = {0, 0, 1, 5, 0, 2, 3, 4};

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. The casts
// come before the shifts to keep a high top byte out of int's sign bit.
uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int16_t readI16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

// Black's index of a feature given as White's.
inline int blackFeature(int w) { return (w >= 384 ? w - 384 : w + 384) ^ 56; }
inline int whiteFeature(int colour, int piece, int sq) { return colour * 384 + NET_TYPE[piece] * 64 + sq; }

// ---- The kernels. All integer: every path gives the plain path's numbers exactly. The
// accumulators wrap as int16 in every path, and the loader's bounds keep the final values of
// a real position inside int16, so the order of additions never matters.

void updatePlain(int16_t* dst, const int16_t* src, const int16_t* const* add, int adds, const int16_t* const* sub,
                 int subs) {
    // Sums in int and cuts to 16 bits once at the end, which gives the same result as wrapping
    // after each addition in the vector paths.
    for (int i = 0; i < N; i++) {
        int v = src[i];
        for (int a = 0; a < adds; a++) v += add[a][i];
        for (int s = 0; s < subs; s++) v -= sub[s][i];
        dst[i] = int16_t(v);
    }
}

// Clips each unit to 0..NET_QA, squares it and weighs it. The first N weights belong to us and the
// next N to them, so swapping the two accumulators changes the score.
int32_t outputPlain(const int16_t* us, const int16_t* them, const int16_t* w) {
    int32_t sum = 0;
    for (int i = 0; i < N; i++) {
        const int a = std::clamp<int>(us[i], 0, NET_QA), b = std::clamp<int>(them[i], 0, NET_QA);
        sum += a * a * w[i] + b * b * w[N + i];
    }
    return sum;
}

#ifdef NET_X86
// v * w fits int16 (the loader keeps |w| <= 128), so the square times the weight is one
// int16 multiply and one multiply-add of pairs into int32.
__attribute__((target("sse2"))) void updateSse2(int16_t* dst, const int16_t* src, const int16_t* const* add, int adds,
                                                const int16_t* const* sub, int subs) {
    // Eight units a step with no loop for a remainder: N must be a multiple of 8 here, and of 16
    // in the AVX2 kernels, or the loads and stores run past the row.
    for (int i = 0; i < N; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        for (int a = 0; a < adds; a++) v = _mm_add_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(add[a] + i)));
        for (int s = 0; s < subs; s++) v = _mm_sub_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub[s] + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
}

__attribute__((target("sse2"))) int32_t outputSse2(const int16_t* us, const int16_t* them, const int16_t* w) {
    const __m128i zero = _mm_setzero_si128(), qa = _mm_set1_epi16(NET_QA);
    __m128i sum = _mm_setzero_si128();
    for (int half = 0; half < 2; half++) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* ww = w + half * N;
        for (int i = 0; i < N; i += 8) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i));
            v = _mm_min_epi16(_mm_max_epi16(v, zero), qa);
            // Keeps just the low 16 bits of each product, which is the whole product only because
            // of the loader's bound on the output weights.
            const __m128i p = _mm_mullo_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ww + i)));
            // Multiplies v * w by v once more and adds neighbouring products into 32-bit lanes, so
            // the square itself never has to fit int16.
            sum = _mm_add_epi32(sum, _mm_madd_epi16(p, v));
        }
    }
    // Folds four lanes into one: the first shuffle swaps the halves, the second the neighbours.
    // Lanes 1, 2, 3, 4 become 4, 6, 4, 6 and then 10 in each.
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_cvtsi128_si32(sum);
}

// The target attribute lets this compile without the AVX2 flag, so that netKernels can offer it in
// other x86 builds too. Calling it on a processor without AVX2 is an illegal instruction, hence
// the check there.
__attribute__((target("avx2"))) void updateAvx2(int16_t* dst, const int16_t* src, const int16_t* const* add, int adds,
                                                const int16_t* const* sub, int subs) {
    for (int i = 0; i < N; i += 16) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        for (int a = 0; a < adds; a++)
            v = _mm256_add_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add[a] + i)));
        for (int s = 0; s < subs; s++)
            v = _mm256_sub_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sub[s] + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
    }
}

__attribute__((target("avx2"))) int32_t outputAvx2(const int16_t* us, const int16_t* them, const int16_t* w) {
    const __m256i zero = _mm256_setzero_si256(), qa = _mm256_set1_epi16(NET_QA);
    __m256i sum = _mm256_setzero_si256();
    for (int half = 0; half < 2; half++) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* ww = w + half * N;
        for (int i = 0; i < N; i += 16) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
            v = _mm256_min_epi16(_mm256_max_epi16(v, zero), qa);
            const __m256i p = _mm256_mullo_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ww + i)));
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(p, v));
        }
    }
    // Adds the upper 128 bits to the lower, after which the four lanes fold as in the SSE2 kernel.
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}
#endif

// The path of the compile flags: the portable and the Windows builds have no AVX2 in them.
#if defined(NET_X86) && defined(__AVX2__)
#define NET_UPDATE updateAvx2
#define NET_OUTPUT outputAvx2
// Fixed when compiling: the evaluation calls its kernel directly, with no test of the processor at
// run time.
constexpr NetPath PATH_IN_USE = NET_PATH_AVX2;
#elif defined(NET_X86) && defined(__SSE2__)
#define NET_UPDATE updateSse2
#define NET_OUTPUT outputSse2
constexpr NetPath PATH_IN_USE = NET_PATH_SSE2;
#else
#define NET_UPDATE updatePlain
#define NET_OUTPUT outputPlain
constexpr NetPath PATH_IN_USE = NET_PATH_PLAIN;
#endif

// ---- Loading.

void say(char* reason, size_t n, const char* text) { std::snprintf(reason, n, "%s", text); }

char netArchitecture[96] = "none";

} // namespace

// Points into a static buffer that the next successful load overwrites; a caller that needs the
// old name must copy it.
const char* netSourceName() { return netSource; }

const char* netArchitectureName() { return netArchitecture; }

// Checks run from the cheapest to the dearest, and each relies on those before it. On failure the
// reason is written and false returned with the network, its name and its generation untouched.
bool loadNetwork(const uint8_t* data, size_t size, char* reason, size_t n) {
    if (size < size_t(NET_HEADER_BYTES)) {
        std::snprintf(reason, n, "too short for a network header (%llu bytes)", (unsigned long long)size);
        return false;
    }
    if (std::memcmp(data, NET_MAGIC, sizeof NET_MAGIC) != 0) {
        say(reason, n, "not a network file (wrong magic)");
        return false;
    }
    // The last field ends at byte 43, which the length test above has shown to be present.
    const uint32_t version = readU32(data + 8), arch = readU32(data + 12), inputs = readU32(data + 16),
                   hidden = readU32(data + 20), qa = readU32(data + 24), qb = readU32(data + 28),
                   scale = readU32(data + 32), length = readU32(data + 36), checksum = readU32(data + 40);
    NetShape shape{};
    if (!netShapeOf(version, shape)) {
        std::snprintf(reason, n, "format version %u, this program reads versions %u and %u", version, NET_VERSION_1,
                      NET_VERSION_2);
        return false;
    }
    if (arch != shape.arch) {
        std::snprintf(reason, n, "architecture %u in a version %u file, which holds architecture %u", arch, version,
                      shape.arch);
        return false;
    }
    // The kernels run over a fixed N, so another width is refused rather than adapted to.
    if (inputs != NET_INPUTS || hidden != uint32_t(N)) {
        std::snprintf(reason, n, "%u inputs and %u hidden units, this program has %u and %d", inputs, hidden,
                      NET_INPUTS, N);
        return false;
    }
    if (qa != uint32_t(NET_QA) || qb != uint32_t(NET_QB) || scale == 0 || scale > uint32_t(NET_MAX_SCALE)) {
        std::snprintf(reason, n, "QA %u, QB %u, scale %u; this program needs QA %d, QB %d, scale 1 to %d", qa, qb,
                      scale, NET_QA, NET_QB, NET_MAX_SCALE);
        return false;
    }
    // Depends on the bucket count, so the version has to be known first.
    const size_t payload = netPayloadBytes(N, shape.buckets);
    if (length != payload) {
        std::snprintf(reason, n, "payload length %u in the header, %llu for this network", length,
                      (unsigned long long)payload);
        return false;
    }
    // The length in the header and the real size must both match; from here on the checksum and
    // the copy below stay inside data.
    if (size != NET_HEADER_BYTES + payload) {
        std::snprintf(reason, n, "%s: %llu bytes, %llu expected",
                      size < NET_HEADER_BYTES + payload ? "too short" : "too long", (unsigned long long)size,
                      (unsigned long long)(NET_HEADER_BYTES + payload));
        return false;
    }
    const uint8_t* p = data + NET_HEADER_BYTES;
    const uint32_t sum = netChecksum(p, payload);
    if (sum != checksum) {
        std::snprintf(reason, n, "checksum mismatch (header %08x, payload %08x)", checksum, sum);
        return false;
    }
    // Read aside and checked there, so that a refused network leaves the one in use whole.
    std::vector<int16_t> values(payload / 2);
    for (size_t i = 0; i < values.size(); i++) values[i] = readI16(p + 2 * i);
    // The four parts follow one another without gaps: 768 rows of N weights, N biases, then 2 * N
    // output weights for each bucket and one output bias for each.
    const int16_t* weights = values.data();
    const int16_t* bias = weights + NET_INPUTS * N;
    const int16_t* out = bias + N;
    const int16_t* outBias = out + shape.buckets * 2 * N;
    // An intact file can still fail here: its checksum may match while its weights would overflow
    // the 16-bit or 32-bit sums of the kernels.
    if (!netBoundsFit(weights, bias, out, N, shape.buckets, NET_QA, reason, n)) return false;

    std::memcpy(network.featureWeights, weights, sizeof network.featureWeights);
    std::memcpy(network.bias, bias, sizeof network.bias);
    // A one-bucket network fills only the first row. Clearing first keeps rows of an earlier
    // eight-bucket network from staying behind in the other seven.
    std::memset(network.outWeights, 0, sizeof network.outWeights);
    std::memset(network.outBias, 0, sizeof network.outBias);
    std::memcpy(network.outWeights, out, sizeof(int16_t) * 2 * N * shape.buckets);
    std::memcpy(network.outBias, outBias, sizeof(int16_t) * shape.buckets);
    network.scale = int32_t(scale);
    network.buckets = shape.buckets;
    network.version = version;
    network.mirrored = shape.mirrored;
    if (shape.buckets > 1)
        std::snprintf(netArchitecture, sizeof netArchitecture, "(768 -> %d) x 2 -> %d buckets%s", N, shape.buckets,
                      shape.mirrored ? ", mirrored" : "");
    else
        std::snprintf(netArchitecture, sizeof netArchitecture, "(768 -> %d) x 2 -> 1", N);
    netReady = true;
    netGeneration++;
    return true;
}

bool loadNetworkFile(const char* path, char* reason, size_t n) {
    std::error_code ec;
    // The error_code overloads report failure through ec instead of throwing.
    const auto status = std::filesystem::status(path, ec);
    if (const std::string fault = statusFault(status, ec); !fault.empty()) {
        say(reason, n, fault.c_str());
        return false;
    }
    if (!std::filesystem::exists(status)) {
        say(reason, n, "no such file");
        return false;
    }
    // Tested before the file is opened, since opening a named pipe could wait for a writer.
    if (!std::filesystem::is_regular_file(status)) {
        say(reason, n, "not a regular file");
        return false;
    }
    const uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) {
        say(reason, n, "its size cannot be read");
        return false;
    }
    // Exactly 64 MiB, 67108864 bytes, still passes this test and is left for the header checks to
    // judge.
    if (length > NET_FILE_LIMIT) {
        std::snprintf(reason, n, "too long: %llu bytes", (unsigned long long)length);
        return false;
    }
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        say(reason, n, "cannot be opened for reading");
        return false;
    }
    // One byte more than the reported size: if the file has grown since then, the read comes out
    // longer and loadNetwork refuses it as too long, instead of taking its first part for the
    // whole. It also keeps the buffer from being empty for an empty file.
    std::vector<uint8_t> bytes(size_t(length) + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    // Has to be asked before fclose, after which f may no longer be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        say(reason, n, "cannot be read");
        return false;
    }
    // Passes the bytes really read, so a file that shrank meanwhile is found too short.
    if (!loadNetwork(bytes.data(), got, reason, n)) return false;
    std::snprintf(netSource, sizeof netSource, "%s", path);
    netSourceBytes = got;
    return true;
}

bool loadEmbeddedNetwork(char* reason, size_t n) {
    if (!loadNetwork(EMBEDDED_NET, EMBEDDED_NET_SIZE, reason, n)) return false;
    std::snprintf(netSource, sizeof netSource, "<embedded>");
    netSourceBytes = EMBEDDED_NET_SIZE;
    return true;
}

// Needs only the move and the mover, not the board. Rows are noted as White's indices and
// translated for each view in netBringUp. Only the first adds and subs entries count; the rest may
// hold leftovers of an earlier move.
void recordNetChange(NetChange& c, Move m, int side) {
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m), promo = movePromotion(m),
              cap = moveCaptured(m);
    if (piece == KING && moveIsCastle960(m)) {
        // The king "takes" its rook on to; either may end on the other's square or its own.
        const int kt = (from & 56) + (to > from ? 6 : 2), rt = kt - (to > from ? 1 : -1);
        // If a piece ends where it began, its row is both added and subtracted and cancels out.
        // King g1 with rook h1 gives kt = 6, the king's own square, and rt = 5. Returning here
        // also keeps the rook on to from being treated as a captured piece.
        c = {2, 2, {uint16_t(whiteFeature(side, KING, kt)), uint16_t(whiteFeature(side, ROOK, rt))},
             {uint16_t(whiteFeature(side, KING, from)), uint16_t(whiteFeature(side, ROOK, to))},
             uint8_t(network.mirrored && netMirrored(from) != netMirrored(kt) ? 1 << side : 0)};
        return;
    }
    // When the king crosses between files d and e, every row of its own side's view changes its
    // index, so an update by differences is no use there. King e1 to d1 sets the mover's bit; the
    // other view keeps its files and can still be updated.
    c.refresh = piece == KING && network.mirrored && netMirrored(from) != netMirrored(to) ? uint8_t(1 << side) : 0;
    c.adds = 1;
    c.subs = 1;
    c.sub[0] = uint16_t(whiteFeature(side, piece, from));
    // On a promotion the pawn's row goes out and the new piece's row comes in.
    c.add[0] = uint16_t(whiteFeature(side, promo ? promo : piece, to));
    // True for a king moving two files: e1 to g1 is 4 ^ 6 = 2, e1 to c1 is 4 ^ 2 = 6, whose low
    // two bits are 2. A single step gives 0, 1 or 3, and the mask drops the rank bits.
    if (piece == KING && ((from ^ to) & 3) == 2) {
        // The rook comes from the h-file, one beyond g, or from the a-file, two beyond c, and ends
        // on the square the king passed over.
        const int rf = to > from ? to + 1 : to - 2, rt = to > from ? to - 1 : to + 1;
        c.adds = c.subs = 2;
        c.add[1] = uint16_t(whiteFeature(side, ROOK, rt));
        c.sub[1] = uint16_t(whiteFeature(side, ROOK, rf));
    } else if (cap) {
        // The pawn taken en passant stands on the mover's rank and the target's file: e5 to d6 is
        // 36 to 43, so the pawn is on 32 | 3 = 35, d5.
        const int capSq = cap == ENP ? (from & 56) | (to & 7) : to;
        c.subs = 2;
        c.sub[1] = uint16_t(whiteFeature(side ^ 1, cap == ENP ? PAWN : cap, capSq));
    }
}

namespace {

// A view's index of a feature given as White's, its files flipped when mirrored.
inline int viewFeature(int w, int view, bool mirrored) {
    // The file flip comes last but the order is free, as both flips are xors on separate bits of
    // the square.
    return (view == WHITE ? w : blackFeature(w)) ^ (mirrored ? 7 : 0);
}

// One view from scratch, every row in one pass of the kernel; returns whether it is mirrored.
bool refreshView(const Board& pos, int16_t* acc, int view) {
    static constexpr int PIECES[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
    // Decided by the viewer's own king alone, so the two views of one position can differ in it.
    const bool mirrored = network.mirrored && netMirrored(pos.kingSquare[view]);
    // One row for each square, room enough for any board.
    const int16_t* rows[64];
    int count = 0;
    for (int colour = 0; colour < 2; colour++)
        for (int piece : PIECES) {
            Bitboard b = pos.pieceBoard[piece] & pos.colourBoard[colour];
            while (b) {
                const int w = whiteFeature(colour, piece, popLowest(b));
                rows[count++] = &network.featureWeights[viewFeature(w, view, mirrored) * N];
            }
        }
    // Starts from the biases and adds all rows; with a count of 0 the null list of subtractions is
    // never read.
    NET_UPDATE(acc, network.bias, rows, count, nullptr, 0);
    return mirrored;
}

} // namespace

void netRefresh(const Board& pos, NetAccumulator& acc) {
    for (int view = 0; view < 2; view++) refreshView(pos, acc[view], view);
}

// Gives a stack its starting point: an entry computed in both views, at which the downward search
// of netBringUp stops.
void netRefreshEntry(NetEntry& e, const Board& pos) {
    for (int view = 0; view < 2; view++) {
        e.mirrored[view] = refreshView(pos, e.acc[view], view);
        e.computed[view] = true;
    }
}

// Makes the top entry valid in both views, each handled by itself. pos must be the position of the
// top entry, and the entries below must hold the changes that lead to it.
void netBringUp(NetEntry* stack, int top, const Board& pos) {
    for (int view = 0; view < 2; view++) {
        if (stack[top].computed[view]) continue;
        // Walks down to the nearest computed entry or to one whose change flips this view. There
        // is no test for the bottom, so one of the two must exist at or below top.
        int i = top;
        while (!stack[i].computed[view] && !(stack[i].change.refresh >> view & 1)) i--;
        // Stopped at a flip: the rows below it have other indices, so the top is rebuilt from the
        // board. The entries in between stay uncomputed, since their positions are not at hand.
        if (!stack[i].computed[view]) {
            stack[top].mirrored[view] = refreshView(pos, stack[top].acc[view], view);
            stack[top].computed[view] = true;
            continue;
        }
        // No flip lies between entry i and the top, so one value holds for the whole way up.
        const bool mirrored = stack[i].mirrored[view];
        // Fills each entry on the way, not just the top: with entry 3 computed and top 5, both 4
        // and 5 are made, and a later call for another move from 4 needs one step.
        for (; i < top; i++) {
            const NetChange& c = stack[i + 1].change;
            const int16_t* add[2];
            const int16_t* sub[2];
            for (int a = 0; a < c.adds; a++) add[a] = &network.featureWeights[viewFeature(c.add[a], view, mirrored) * N];
            for (int s = 0; s < c.subs; s++) sub[s] = &network.featureWeights[viewFeature(c.sub[s], view, mirrored) * N];
            NET_UPDATE(stack[i + 1].acc[view], stack[i].acc[view], add, c.adds, sub, c.subs);
            stack[i + 1].mirrored[view] = mirrored;
            stack[i + 1].computed[view] = true;
        }
    }
}

int netOutput(const int16_t* us, const int16_t* them, int men) {
    // Men beyond the two kings, in groups of four: 32 men give bucket 7, 12 give 2 and bare kings
    // 0.
    const int bucket = network.buckets > 1 ? netOutputBucket(men) : 0;
    const int64_t sum = NET_OUTPUT(us, them, network.outWeights[bucket]);
    // The sum carries QA once more than the output bias does, so it is divided once before the two
    // are added. Multiplying by the scale before the last division keeps precision, and 64 bits
    // leave room for that product. Both divisions round towards zero.
    const int64_t v = (sum / NET_QA + network.outBias[bucket]) * network.scale / (NET_QA * NET_QB);
    return int(std::clamp<int64_t>(v, -NET_EVAL_LIMIT, NET_EVAL_LIMIT));
}

// Works from the board alone, without a stack, so it costs a full refresh of both views on each
// call.
int netEvaluate(const Board& pos, int side) {
    alignas(64) NetAccumulator acc;
    netRefresh(pos, acc);
    return netOutput(acc[side], acc[side ^ 1], std::popcount(pos.occupied));
}

// Returns null when the processor lacks the instructions or the build has no such path: outside
// x86 a request for a vector path falls through to the last line. A caller must test the result
// before using it.
const NetKernels* netKernels(NetPath path) {
    static const NetKernels PLAIN = {"plain", updatePlain, outputPlain};
#ifdef NET_X86
    static const NetKernels SSE2 = {"sse2", updateSse2, outputSse2};
    static const NetKernels AVX2 = {"avx2", updateAvx2, outputAvx2};
    if (path == NET_PATH_SSE2) return __builtin_cpu_supports("sse2") ? &SSE2 : nullptr;
    if (path == NET_PATH_AVX2) return __builtin_cpu_supports("avx2") ? &AVX2 : nullptr;
#endif
    return path == NET_PATH_PLAIN ? &PLAIN : nullptr;
}

NetPath netPathInUse() { return PATH_IN_USE; }

// Before the first load this reports the built-in name with architecture "none" and 0 bytes, the
// initial values of the three variables.
void describeNetwork(char* out, size_t n) {
    const bool builtIn = std::strcmp(netSource, "<embedded>") == 0;
    std::snprintf(out, n, "%s%s, architecture %s, %llu bytes", builtIn ? "the built-in network " : "network ", netSource,
                  netArchitectureName(), (unsigned long long)netSourceBytes);
}
