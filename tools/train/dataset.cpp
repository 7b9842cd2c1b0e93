/*
 * Reads packed training records from disk into samples in memory, and can write files of random
 * records in the same format. The loader checks the path, reads whole records in spans, unpacks
 * and filters them one by one, and appends what is left to the caller's vector, which therefore
 * grows from file to file. How many records a file gives is settled beforehand, by dividing a
 * budget over the file sizes. Samples arrive in file order, so the shuffle belongs after the last
 * load. The shuffle and the synthetic records draw from the seeded generator alone, so their draws
 * repeat for a seed.
 */
#include "dataset.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace {

// Damaged records are named one by one up to this many a file, then counted.
constexpr uint64_t DAMAGE_REPORTS = 20;

// Lets a unique_ptr own the FILE, so that each early return closes it; a null pointer from a
// failed fopen is not passed here.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

Sample sampleOfRecord(const TrainingRecord& r) {
    Sample s{};
    s.occupied = r.occupied;
    std::copy(r.pieces, r.pieces + 16, s.pieces);
    s.blackToMove = (r.flags & RECORD_BLACK_TO_MOVE) ? 1 : 0;
    // Results run from 0 to 2, so 2 - result swaps the sides: White's win (2) becomes 0 with Black
    // to move, and a draw stays 1.
    s.result = uint8_t(s.blackToMove ? 2 - r.result : r.result);  // the record's is White's
    // The score is already the side to move's, so its sign is kept: 0 gives 0.5, 400 about 0.73,
    // -400 about 0.27.
    s.target = float(1.0 / (1.0 + std::exp(-r.score / 400.0)));
    return s;
}

bool regularFileSize(const std::string& path, uint64_t& bytes, std::string& error) {
    namespace fs = std::filesystem;
    // With an error_code the filesystem calls report failure here instead of throwing. status
    // follows symbolic links, so a link to a regular file passes.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        error = path + ": cannot be opened";
        return false;
    }
    if (!fs::is_regular_file(st)) {
        error = path + ": not a regular file";
        return false;
    }
    bytes = fs::file_size(path, ec);
    if (ec) {
        error = path + ": cannot be opened";
        return false;
    }
    return true;
}

// After a read error the samples appended so far stay in out, and stats.records counts them, while
// the damaged count and the truncated bytes are added only at the end.
bool loadRecordFile(const std::string& path, const LoadOptions& opt, std::vector<Sample>& out,
                    LoadStats& stats, std::ostream& log, uint64_t take) {
    uint64_t size = 0;
    std::string error;
    if (!regularFileSize(path, size, error)) {
        log << error << "\n";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        log << path << ": cannot be opened\n";
        return false;
    }
    // Whole records up to the size seen now: a file that datagen is still appending to is
    // read as it stood.
    const uint64_t whole = size / RECORD_BYTES;
    take = std::min(take, whole);
    // Spans of consecutive records: the whole file, or chunks spread evenly over it.
    const uint64_t spans = take == whole ? 1 : (take + SAMPLE_CHUNK_RECORDS - 1) / SAMPLE_CHUNK_RECORDS;
    // Where span j starts when n records are cut into equal parts; the product is taken in 128
    // bits so that it cannot overflow. With whole = 100000 and take = 40000 there are 2 spans of
    // 20000 records, starting at records 0 and 50000.
    const auto part = [&](uint64_t n, uint64_t j) { return uint64_t((unsigned __int128)n * j / spans); };
    std::vector<uint8_t> buf(RECORD_BYTES * SAMPLE_CHUNK_RECORDS);
    uint64_t damaged = 0;
    for (uint64_t j = 0; j < spans && take; j++) {
        const uint64_t first = take == whole ? 0 : part(whole, j);
        // The two divisions round separately, so the min keeps a span from running into the next
        // one or past the last whole record.
        const uint64_t count = take == whole ? whole
                                             : std::min(part(take, j + 1) - part(take, j), part(whole, j + 1) - first);
        uint64_t offset = first * RECORD_BYTES;
        f.seekg(std::streamoff(offset));
        for (uint64_t left = count; left;) {
            const size_t n = size_t(std::min<uint64_t>(left, SAMPLE_CHUNK_RECORDS));
            if (!f.read(reinterpret_cast<char*>(buf.data()), std::streamsize(n * RECORD_BYTES))) {
                log << path << ": read error at byte " << offset + uint64_t(f.gcount()) << "\n";
                return false;
            }
            left -= n;
            // offset moves in the loop header, so that the continues below still advance it past a
            // skipped record.
            for (size_t i = 0; i < n; i++, offset += RECORD_BYTES) {
                TrainingRecord r;
                stats.records++;
                if (!unpackRecord(&buf[i * RECORD_BYTES], r)) {
                    if (++damaged <= DAMAGE_REPORTS)
                        log << path << ": damaged record at byte " << offset << ", skipped\n";
                    continue;
                }
                if (r.ply < opt.minPly || std::abs(int(r.score)) >= opt.maxScore ||
                    (!opt.keepInCheck && (r.flags & RECORD_IN_CHECK)) ||
                    (!opt.keepNoisyBest && (r.flags & RECORD_NOISY_BEST))) {
                    stats.filtered++;
                    continue;
                }
                out.push_back(sampleOfRecord(r));
            }
        }
    }
    if (const uint64_t tail = size % RECORD_BYTES) {
        log << path << ": truncated record of " << tail << " bytes at byte " << whole * RECORD_BYTES << ", ignored\n";
        stats.truncatedBytes += tail;
    }
    if (damaged > DAMAGE_REPORTS) log << path << ": " << damaged << " damaged records in all\n";
    stats.damaged += damaged;
    return true;
}

std::vector<uint64_t> recordShares(const std::vector<uint64_t>& records, uint64_t budget) {
    unsigned __int128 total = 0;
    for (uint64_t n : records) total += n;
    std::vector<uint64_t> shares(records);
    // An empty list, or files without records, total 0 and leave here, so the divisions below
    // never meet a zero.
    if (total <= budget) return shares;
    // Cumulative rounding, so that the shares add up to the budget exactly.
    unsigned __int128 before = 0;
    // Sizes 5, 5, 5 and a budget of 10 give running totals 3, 6, 10 and so shares 3, 3, 4. No
    // share exceeds its file's records.
    for (size_t i = 0; i < records.size(); i++) {
        const uint64_t lo = uint64_t(before * budget / total);
        before += records[i];
        shares[i] = uint64_t(before * budget / total) - lo;
    }
    return shares;
}

uint64_t defaultSampleMemory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) return uint64_t(pages) * uint64_t(page) / 2;
#endif
    return uint64_t(4) << 30;
}

void shuffleSamples(std::vector<Sample>& v, size_t begin, size_t end, uint64_t seed) {
    Rng rng(seed);
    // below(i) may return i - 1 and leave an element in place, which a fair shuffle needs. A range
    // of 0 or 1 elements draws nothing.
    for (size_t i = end - begin; i > 1; i--) std::swap(v[begin + i - 1], v[begin + rng.below(i)]);
}

bool writeSyntheticRecords(const std::string& path, uint64_t n, uint64_t seed) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    Rng rng(seed);
    constexpr int VALUE[8] = {0, 100, 300, 0, 0, 320, 500, 900};
    // Piece codes other than kings, pawns weighted as in real games.
    constexpr int CODES[12] = {1, 1, 1, 1, 1, 1, 2, 5, 6, 7, 2, 6};
    std::vector<uint8_t> buf;
    buf.reserve(RECORD_BYTES * 4096);
    for (uint64_t done = 0; done < n; done++) {
        int board[64] = {};
        const int wk = int(rng.below(64));
        int bk;
        // Drawn again while the kings share a square or touch.
        do bk = int(rng.below(64));
        while (std::abs(bk / 8 - wk / 8) <= 1 && std::abs(bk % 8 - wk % 8) <= 1);
        board[wk] = 3;
        board[bk] = 8 | 3;
        const int extra = int(rng.below(31));
        int material = 0;  // White's view
        for (int i = 0; i < extra; i++) {
            const int code = CODES[rng.below(12)], colour = int(rng.below(2));
            int sq;
            // At most 30 pieces join the kings, so a free square is left even for a pawn, which
            // may not stand on the first or last rank.
            do sq = int(rng.below(64));
            while (board[sq] || (code == 1 && (sq < 8 || sq >= 56)));
            board[sq] = colour << 3 | code;
            material += colour ? -VALUE[code] : VALUE[code];
        }
        TrainingRecord r{};
        int k = 0;
        for (int sq = 0; sq < 64; sq++) {
            if (!board[sq]) continue;
            r.occupied |= uint64_t(1) << sq;
            // Two pieces a byte in square order, the even one in the low half: the third piece (k
            // = 2) goes into the low half of pieces[1].
            r.pieces[k >> 1] |= uint8_t(board[sq] << ((k & 1) * 4));
            k++;
        }
        const bool black = rng.below(2);
        const int stmMaterial = black ? -material : material;
        r.score = int16_t(std::clamp(stmMaterial + int(rng.below(41)) - 20, -9000, 9000));
        // The result follows the balance, as in real games, from White's view.
        const double pWin = 1.0 / (1.0 + std::exp(-material / 300.0));
        const double u = rng.uniform();
        // A draw has probability 0.2 whatever the balance; level material gives 0.4, 0.2 and 0.4.
        r.result = uint8_t(u < pWin * 0.8 ? 2 : (u < pWin * 0.8 + 0.2 ? 1 : 0));
        r.flags = black ? RECORD_BLACK_TO_MOVE : 0;
        r.ply = uint16_t(16 + rng.below(150));
        r.fifty = uint8_t(rng.below(50));
        switch (rng.below(40)) {  // about one in ten is filtered out by default
        case 0: r.ply = uint16_t(rng.below(16)); break;
        case 1: r.flags |= RECORD_IN_CHECK; break;
        case 2: r.flags |= RECORD_NOISY_BEST; break;
        case 3: r.score = int16_t(stmMaterial >= 0 ? 31000 : -31000); break;
        default: break;
        }
        uint8_t b[RECORD_BYTES];
        packRecord(r, b);
        buf.insert(buf.end(), b, b + RECORD_BYTES);
        if (buf.size() >= RECORD_BYTES * 4096 || done + 1 == n) {
            if (std::fwrite(buf.data(), 1, buf.size(), f.get()) != buf.size()) return false;
            buf.clear();
        }
    }
    // Flushed while the result can still be returned, as the closer drops fclose's.
    return std::fflush(f.get()) == 0;
}
