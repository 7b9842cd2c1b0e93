#include "tablebase/table_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A table file's first four bytes, by kind.
constexpr uint8_t WDL_MAGIC[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr uint8_t DTZ_MAGIC[4] = {0xD7, 0x66, 0x0C, 0xA5};
// Every table ends with 16 bytes past its last block.
constexpr uint64_t TAIL_BYTES = 16;
// The library's symbol tables hold fewer symbols than this.
constexpr int MAX_SYMBOLS = 4096;
// A symbol whose right half is this is a value, not a pair.
constexpr int NOT_A_PAIR = 0xFFF;
// Piece codes as the files write them: the first side of the name 1..6, the other 9..14.
constexpr int PAWN_CODE = 1, KING_CODE = 6, SECOND_SIDE = 8;

uint64_t binomial(int n, int k) {
    if (k < 0 || n < k) return 0;
    uint64_t r = 1;
    for (int i = 0; i < k; i++) r = r * uint64_t(n - i) / uint64_t(i + 1);
    return r;
}

// Placements of `count` leading pawns of one colour with the one nearest the edge on file
// `file` (a..d): the squares a2..h7 are numbered from the edge inwards and rank by rank,
// and the other leading pawns take squares numbered below the leader's.
uint64_t leadingPawnPlacements(int count, int file) {
    uint64_t n = 0;
    for (int rank = 0; rank < 6; rank++) n += binomial(47 - 2 * (6 * file + rank), count - 1);
    return n;
}

unsigned le16(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }

// The table's material as its name says it, and how the library lays it out.
struct Material {
    int count[16] = {};  // pieces by code
    int pieces = 0;
    bool pawns = false, symmetric = false;
    bool kingsOnly = false;  // no unique piece besides the kings: the kings lead
    int leadCode = 0, lead = 0, otherCode = 0, other = 0;  // the leading pawns, the other side's
};

bool readName(const std::string& stem, Material& m) {
    const size_t v = stem.find('v');
    if (v == std::string::npos || stem.size() > 9) return false;
    for (size_t i = 0; i < stem.size(); i++) {
        if (i == v) continue;
        const char* kinds = "PNBRQK";
        const char* at = std::strchr(kinds, stem[i]);
        if (at == nullptr || *at == 0) return false;
        m.count[int(at - kinds) + 1 + (i > v ? SECOND_SIDE : 0)]++;
        m.pieces++;
    }
    if (m.count[KING_CODE] != 1 || m.count[KING_CODE + SECOND_SIDE] != 1) return false;
    m.symmetric = stem.substr(0, v) == stem.substr(v + 1);
    m.pawns = m.count[PAWN_CODE] + m.count[PAWN_CODE + SECOND_SIDE] > 0;
    int unique = 0;
    for (int c : m.count) unique += c == 1;
    m.kingsOnly = unique == 2;
    // The side with fewer pawns leads (the first side on a tie).
    m.leadCode = PAWN_CODE, m.otherCode = PAWN_CODE + SECOND_SIDE;
    if (m.count[m.otherCode] && (!m.count[m.leadCode] || m.count[m.leadCode] > m.count[m.otherCode]))
        std::swap(m.leadCode, m.otherCode);
    m.lead = m.count[m.leadCode], m.other = m.count[m.otherCode];
    return true;
}

// One compressed table (a side of a file's subtable) as its pairs header describes it.
struct Pairs {
    bool single = false;
    int flags = 0;
    uint64_t positions = 0;
    int blockBits = 0, spanBits = 0;
    uint32_t blocks = 0;
    uint64_t paddedBlocks = 0;
    int minLength = 0, maxLength = 0;
    const uint8_t* firstSymbol = nullptr;  // per code length, from minLength
    int symbols = 0;
    const uint8_t* pairs = nullptr;       // 3 bytes per symbol
    uint64_t base[33] = {};               // the first code of each length, from minLength
    std::vector<int> expansion;           // values a symbol stands for, less one
    int largestValue = 0;
    uint64_t indexAt = 0, sizesAt = 0, dataAt = 0;
};

class Checker {
public:
    Checker(const uint8_t* data, size_t size, uint64_t fileSize) : d(data), have(size), total(fileSize) {}

    std::string run(const std::string& stem, bool wdl);

private:
    const uint8_t* d;
    size_t have;
    uint64_t total;
    std::string fault;

    bool fail(const char* format, uint64_t a = 0, uint64_t b = 0) {
        if (fault.empty()) {
            char text[160];
            std::snprintf(text, sizeof text, format, (unsigned long long)a, (unsigned long long)b);
            fault = text;
        }
        return false;
    }
    // The header bytes [at, at + n) are there to read.
    bool header(uint64_t at, uint64_t n) {
        return at + n <= have || fail("its headers run past its end (byte %llu)", at + n);
    }
    bool pieceList(const Material& m, uint64_t at, int shift, int file, uint64_t& positions);
    bool pairsHeader(uint64_t& at, Pairs& p, bool wdl);
    bool code(Pairs& p);
    bool symbolTree(Pairs& p, bool wdl);
    bool contents(const Pairs& p);
};

// The order bytes and piece list of one subtable, from its nibbles at shift: the pieces must
// be the name's, each kind in one run, the leading ones first, and the order must place every
// group; gives the number of positions the library indexes in it.
bool Checker::pieceList(const Material& m, uint64_t at, int shift, int file, uint64_t& positions) {
    const bool twoPawnSides = m.pawns && m.other > 0;
    const int order = (d[at] >> shift) & 15;
    const int order2 = twoPawnSides ? (d[at + 1] >> shift) & 15 : 15;
    const uint8_t* list = d + at + 1 + twoPawnSides;
    int code[8] = {}, runs[8] = {}, runLength[8] = {}, nRuns = 0;
    int seen[16] = {};
    for (int i = 0; i < m.pieces; i++) {
        code[i] = (list[i] >> shift) & 15;
        if (nRuns > 0 && code[i] == code[i - 1]) runLength[nRuns - 1]++;
        else {
            if (seen[code[i]]++) return fail("its piece list (byte %llu) does not match its name", at);
            runs[nRuns] = code[i], runLength[nRuns++] = 1;
        }
    }
    for (int r = 0; r < nRuns; r++)
        if (runLength[r] != m.count[runs[r]]) return fail("its piece list (byte %llu) does not match its name", at);
    // The leading group: the leading pawns (and the other side's), or the unique pieces.
    int first = 0;
    if (m.pawns) {
        if (runs[0] != m.leadCode || (twoPawnSides && (nRuns < 2 || runs[1] != m.otherCode)))
            return fail("its piece list (byte %llu) does not start with the leading pawns", at);
        first = twoPawnSides ? 2 : 1;
    } else {
        first = m.kingsOnly ? 2 : 3;
        if (nRuns < first) return fail("its piece list (byte %llu) does not match its name", at);
        for (int r = 0; r < first; r++)
            if (runLength[r] != 1) return fail("its piece list (byte %llu) does not start with unique pieces", at);
    }
    const int lead = m.pawns ? m.lead : first;
    int placed = m.pawns ? m.lead + m.other : lead;
    uint64_t size = 1;
    bool orderDone = false, order2Done = !twoPawnSides;
    int free = 64 - placed, next = first;
    for (int i = 0; next < nRuns || i == order || i == order2; i++) {
        if (i == order) {
            size *= m.pawns ? leadingPawnPlacements(m.lead, file) : m.kingsOnly ? 462 : 31332;
            orderDone = true;
        } else if (i == order2) {
            size *= binomial(48 - m.lead, m.other);
            order2Done = true;
        } else {
            size *= binomial(free, runLength[next]);
            free -= runLength[next++];
        }
        if (i > 15) break;
    }
    if (!orderDone || !order2Done) return fail("its order byte (byte %llu) places no leading group", at);
    positions = size;
    return true;
}

bool Checker::pairsHeader(uint64_t& at, Pairs& p, bool wdl) {
    if (!header(at, 1)) return false;
    p.flags = d[at];
    if (p.flags & 0x80) {
        if (!header(at, 2)) return false;
        p.single = true;
        if (wdl && d[at + 1] > 4) return fail("its single value (byte %llu) is %llu, not a result", at + 1, d[at + 1]);
        at += 2;
        return true;
    }
    if (!header(at, 12)) return false;
    p.blockBits = d[at + 1];
    p.spanBits = d[at + 2];
    p.blocks = le32(d + at + 4);
    p.paddedBlocks = p.blocks + d[at + 3];
    p.maxLength = d[at + 8];
    p.minLength = d[at + 9];
    if (p.blockBits < 5 || p.blockBits > 24 || p.spanBits < 1 || p.spanBits > 30)
        return fail("its block or index span size (byte %llu) is out of range", at + 1);
    if (p.minLength < 1 || p.maxLength < p.minLength || p.maxLength > 32)
        return fail("its code lengths (byte %llu) are out of range", at + 8);
    const int lengths = p.maxLength - p.minLength + 1;
    if (!header(at + 10, 2 * uint64_t(lengths) + 2)) return false;
    p.firstSymbol = d + at + 10;
    p.symbols = int(le16(d + at + 10 + 2 * lengths));
    if (p.symbols < 1 || p.symbols >= MAX_SYMBOLS) return fail("its symbol count (byte %llu) is %llu", at + 10 + 2 * lengths, p.symbols);
    if (!header(at + 12 + 2 * lengths, 3 * uint64_t(p.symbols))) return false;
    p.pairs = d + at + 12 + 2 * lengths;
    const uint64_t headerAt = at;
    at += 12 + 2 * lengths + 3 * p.symbols + (p.symbols & 1);
    if (p.blocks == 0) return fail("its block count (byte %llu) is 0", headerAt + 4);
    return code(p) && symbolTree(p, wdl);
}

// The canonical code: longer codes have lower values and lower symbol numbers, so the first
// symbol of each length may only fall as the length grows, and each length's first code
// must fit its width. Then every code the decoder can meet names a symbol of the table.
bool Checker::code(Pairs& p) {
    const int lengths = p.maxLength - p.minLength + 1;
    p.base[lengths - 1] = 0;
    for (int i = lengths - 2; i >= 0; i--) {
        const unsigned a = le16(p.firstSymbol + 2 * i), b = le16(p.firstSymbol + 2 * (i + 1));
        if (a < b) return fail("its code table (length %llu) is out of order", uint64_t(p.minLength + i));
        p.base[i] = (p.base[i + 1] + a - b) / 2;
    }
    for (int i = 0; i < lengths; i++)
        if (p.base[i] >> (p.minLength + i) != 0) return fail("its code table (length %llu) overflows", uint64_t(p.minLength + i));
    const uint64_t shortest = (uint64_t(1) << p.minLength) - p.base[0];
    if (le16(p.firstSymbol) + shortest > uint64_t(p.symbols)) return fail("its codes name symbols past its %llu", uint64_t(p.symbols));
    return true;
}

// Every pair names two symbols of the table, no symbol contains itself, none stands for
// more values than the library counts (a byte), and every value is one the table may hold.
bool Checker::symbolTree(Pairs& p, bool wdl) {
    p.expansion.assign(size_t(p.symbols), -1);
    std::vector<uint8_t> state(size_t(p.symbols), 0);  // 0 new, 1 open, 2 done
    std::vector<int> stack;
    for (int s0 = 0; s0 < p.symbols; s0++) {
        if (state[s0] == 2) continue;
        stack.assign(1, s0);
        while (!stack.empty()) {
            const int s = stack.back();
            const uint8_t* w = p.pairs + 3 * s;
            const int left = ((w[1] & 15) << 8) | w[0], right = (w[2] << 4) | (w[1] >> 4);
            if (right == NOT_A_PAIR) {
                if (wdl && left > 4) return fail("its symbol %llu holds %llu, not a result", uint64_t(s), uint64_t(left));
                if (left > p.largestValue) p.largestValue = left;
                p.expansion[s] = 0, state[s] = 2;
                stack.pop_back();
                continue;
            }
            if (left >= p.symbols || right >= p.symbols) return fail("its symbol %llu names a symbol past its %llu", uint64_t(s), uint64_t(p.symbols));
            if (state[s] == 0) {
                state[s] = 1;
                for (int c : {left, right}) {
                    if (state[c] == 1) return fail("its symbol %llu contains itself", uint64_t(c));
                    if (state[c] == 0) stack.push_back(c);
                }
                continue;
            }
            stack.pop_back();
            if (state[s] == 2) continue;
            const int n = p.expansion[left] + p.expansion[right] + 1;
            if (n > 255) return fail("its symbol %llu stands for too many values", uint64_t(s));
            p.expansion[s] = n, state[s] = 2;
        }
    }
    return true;
}

// The index points at the block and place of the middle of each span of positions, the
// blocks hold exactly the table's positions, and each block decodes into exactly the
// number of values its size entry gives, within its own bytes.
bool Checker::contents(const Pairs& p) {
    const uint64_t span = uint64_t(1) << p.spanBits;
    const uint64_t spans = (p.positions + span - 1) >> p.spanBits;
    std::vector<uint64_t> start(size_t(p.paddedBlocks) + 1, 0);
    for (uint64_t b = 0; b < p.paddedBlocks; b++) start[b + 1] = start[b] + le16(d + p.sizesAt + 2 * uint64_t(b)) + 1;
    if (start[p.blocks] != p.positions)
        return fail("its blocks hold %llu values for %llu positions", start[p.blocks], p.positions);
    for (uint64_t i = 0; i < spans; i++) {
        const uint8_t* e = d + p.indexAt + 6 * i;
        const uint32_t block = le32(e);
        if (block >= p.paddedBlocks || start[block] + le16(e + 4) != i * span + span / 2)
            return fail("its index entry %llu (byte %llu) points elsewhere", i, p.indexAt + 6 * i);
    }
    const uint64_t blockBytes = uint64_t(1) << p.blockBits;
    for (uint32_t b = 0; b < p.blocks; b++) {
        const uint8_t* block = d + p.dataAt + uint64_t(b) * blockBytes;
        const uint64_t bits = blockBytes * 8, wanted = start[b + 1] - start[b];
        uint64_t at = 0, got = 0;
        while (got < wanted) {
            // The next 32 bits, most significant first; a code is read from its top.
            uint64_t window = 0;
            for (int k = 0; k < 5; k++) {
                const uint64_t byte = (at >> 3) + uint64_t(k);
                window = window << 8 | (byte < blockBytes ? block[byte] : 0);
            }
            const uint32_t top = uint32_t(window >> (8 - (at & 7)));
            int i = 0;
            while ((top >> (32 - (p.minLength + i))) < p.base[i]) i++;
            const int length = p.minLength + i;
            const uint64_t symbol = le16(p.firstSymbol + 2 * i) + ((top >> (32 - length)) - p.base[i]);
            if (symbol >= uint64_t(p.symbols)) return fail("its block %llu names symbol %llu", b, symbol);
            at += uint64_t(length);
            if (at > bits) return fail("its block %llu (byte %llu) runs past its end", b, p.dataAt + uint64_t(b) * blockBytes);
            got += uint64_t(p.expansion[symbol]) + 1;
        }
    }
    return true;
}

std::string Checker::run(const std::string& stem, bool wdl) {
    Material m;
    if (!readName(stem, m)) return "not a table name";
    if (total < 64 || !header(0, 5)) return "damaged (too short for a table)";
    if (std::memcmp(d, wdl ? WDL_MAGIC : DTZ_MAGIC, 4) != 0)
        return std::memcmp(d, wdl ? DTZ_MAGIC : WDL_MAGIC, 4) == 0 ? "damaged (a table of the other kind)"
                                                                 : "damaged (not a table: its first bytes)";
    // The low bits say whether it has pawns and (win/draw/loss only) two sides; the high
    // nibble, where the generator writes it, the number of pieces.
    if (bool(d[4] & 2) != m.pawns || (wdl && bool(d[4] & 1) == m.symmetric) ||
        ((d[4] >> 4) != 0 && (d[4] >> 4) != m.pieces))
        return "damaged (its flags, byte 4, do not match its name)";
    const int files = m.pawns ? 4 : 1, sides = wdl && !m.symmetric ? 2 : 1;
    Pairs pairs[4][2];
    uint64_t at = 5;
    const uint64_t listBytes = uint64_t(m.pieces) + 1 + (m.pawns && m.other > 0);
    for (int f = 0; f < files; f++) {
        if (!header(at, listBytes)) return "damaged (" + fault + ")";
        for (int s = 0; s < sides; s++)
            if (!pieceList(m, at, 4 * s, f, pairs[f][s].positions)) return "damaged (" + fault + ")";
        at += listBytes;
    }
    at += at & 1;
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++)
            if (!pairsHeader(at, pairs[f][s], wdl)) return "damaged (" + fault + ")";
    if (!wdl) {
        // Per subtable with a value map: four maps of byte or 16-bit values, which the
        // library addresses from the maps' start with 16-bit offsets. Each decoded value
        // is looked up in one of them, which must not lead past the file.
        const uint64_t mapsAt = at;
        for (int f = 0; f < files; f++) {
            const Pairs& p = pairs[f][0];
            if (!(p.flags & 2)) continue;
            const bool wide = p.flags & 16;
            if (wide) at += at & 1;
            for (int k = 0; k < 4; k++) {
                if (!header(at, wide ? 2 : 1)) return "damaged (" + fault + ")";
                const uint64_t entries = wide ? le16(d + at) : d[at];
                const uint64_t first = at + (wide ? 2 : 1);
                if ((first - mapsAt) / (wide ? 2 : 1) > 0xFFFF) return "damaged (its value maps are too long)";
                if (!p.single && first + (uint64_t(p.largestValue) + 1) * (wide ? 2 : 1) > total)
                    return "damaged (its values lead past its value maps)";
                at = first + entries * (wide ? 2 : 1);
            }
        }
        at += at & 1;
    }
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++) {
            Pairs& p = pairs[f][s];
            if (p.single) continue;
            p.indexAt = at;
            at += 6 * ((p.positions + (uint64_t(1) << p.spanBits) - 1) >> p.spanBits);
        }
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++) {
            Pairs& p = pairs[f][s];
            if (p.single) continue;
            p.sizesAt = at;
            at += 2 * uint64_t(p.paddedBlocks);
        }
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++) {
            Pairs& p = pairs[f][s];
            at = (at + 63) & ~uint64_t(63);
            if (p.single) continue;
            p.dataAt = at;
            at += uint64_t(p.blocks) << p.blockBits;
            if (at > total) break;
        }
    at = (at + 63) & ~uint64_t(63);
    if (at + TAIL_BYTES != total) {
        char text[120];
        std::snprintf(text, sizeof text, "damaged (its size is %llu bytes where its headers give %llu)",
                      (unsigned long long)total, (unsigned long long)(at + TAIL_BYTES));
        return text;
    }
    if (have < total) return "";
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++)
            if (!pairs[f][s].single && !contents(pairs[f][s])) return "damaged (" + fault + ")";
    return "";
}

std::string errorText(int error) {
    switch (error) {
    case EACCES: case EPERM: return "permission denied";
    case EMFILE: case ENFILE: return "too many open files";
    case ENOENT: return "no such file";
    default: return std::strerror(error);
    }
}

} // namespace

std::string tableDataFault(const uint8_t* data, size_t size, uint64_t fileSize, const std::string& stem, bool wdl) {
    return Checker(data, size, fileSize).run(stem, wdl);
}

std::string tableFileFault(const std::string& file, const std::string& stem, bool wdl) {
    std::vector<uint8_t> bytes;
    uint64_t fileSize = 0;
#ifdef _WIN32
    struct _stat64 st;
    if (_stat64(file.c_str(), &st) != 0) return errorText(errno);
    if ((st.st_mode & _S_IFMT) != _S_IFREG) return "not a regular file";
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return errorText(errno);
    fileSize = uint64_t(st.st_size);
    bytes.resize(size_t(fileSize <= TABLE_DEEP_CHECK_BYTES ? fileSize : TABLE_HEADER_BYTES));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    const int error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (got != bytes.size()) return error ? errorText(error) : "damaged (shorter than its size says)";
#else
    struct stat st;
    // Nothing but a regular file is opened: a named pipe would block the open for ever.
    if (stat(file.c_str(), &st) != 0) return errorText(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errorText(errno);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return "not a regular file";
    }
    fileSize = uint64_t(st.st_size);
    bytes.resize(size_t(fileSize <= TABLE_DEEP_CHECK_BYTES ? fileSize : TABLE_HEADER_BYTES));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : 0;
            close(fd);
            return error ? errorText(error) : "damaged (shorter than its size says)";
        }
        done += size_t(n);
    }
    close(fd);
#endif
    return tableDataFault(bytes.data(), bytes.size(), fileSize, stem, wdl);
}
