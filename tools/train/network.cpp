/*
 * Creates, evaluates, quantises and stores the trainer's network. Weights go from makeNetwork's
 * flat float vector through quantise into a QuantNet, which writeNetFile serialises and
 * readNetFile restores; the float and integer evaluators run the same sum on either form, so
 * outputBiasCorrection can measure how far they differ. Checkpoints take a separate path that
 * keeps floats and moments bit for bit. Both formats are assembled in memory as little-endian
 * bytes with a checksum and reach the disk through writeWhole, while the readers check sizes
 * before indexing and fill the caller's object once the checks have passed.
 */
#include "network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "dataset.h"
#include "eval/netfile.h"

namespace {

// Eight characters with no terminating zero, so it is compared with memcmp over 8 bytes and must
// not be used as a C string.
constexpr char CHECKPOINT_MAGIC[8] = {'Z', 'N', 'D', 'T', 'R', 'A', 'I', 'N'};
constexpr uint32_t CHECKPOINT_VERSION = 2;
// magic, version, N, epoch, the float bias correction, then uint64 step, seed, training and validation counts and the
// parameter count (64 bytes); from version 2 on, uint32 network file version and cosine flag, then float64 lr, lr end
// factor, drop point, lambda start and end (48 bytes). Then the float parameters, first and second moments; a
// checksum last.
constexpr int CHECKPOINT_V1_HEADER_BYTES = 64;
// The 64 bytes of version 1 plus 48. readCheckpoint reads the fields at literal offsets, so a
// change to the header has to change those, this size and the version together.
constexpr int CHECKPOINT_HEADER_BYTES = 112;

// unique_ptr does not call its deleter on a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& b, uint64_t v) {
    for (int i = 0; i < 8; i++) b.push_back(uint8_t(v >> (8 * i)));
}
// Each byte is widened before the shift; a plain p[3] << 24 would be done in signed int and could
// run into the sign bit.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t get64(const uint8_t* p) { return get32(p) | uint64_t(get32(p + 4)) << 32; }
// The bit pattern is copied, not the value converted, so a resumed run gets back exactly the
// double that was saved.
void putDouble(std::vector<uint8_t>& b, double x) {
    uint64_t u;
    std::memcpy(&u, &x, 8);
    put64(b, u);
}
double getDouble(const uint8_t* p) {
    const uint64_t u = get64(p);
    double x;
    std::memcpy(&x, &u, 8);
    return x;
}
void putFloats(std::vector<uint8_t>& b, const std::vector<float>& v) {
    for (float x : v) {
        uint32_t u;
        std::memcpy(&u, &x, 4);
        put32(b, u);
    }
}
// Reads as many floats as v already holds: the caller sizes v first and makes sure that 4 *
// v.size() bytes follow p.
void getFloats(const uint8_t* p, std::vector<float>& v) {
    for (auto& x : v) {
        const uint32_t u = get32(p);
        std::memcpy(&x, &u, 4);
        p += 4;
    }
}

// At most maxBytes, and only from a regular file: a FIFO or a device would block or never end.
bool readWhole(const std::string& path, std::vector<uint8_t>& data, uint64_t maxBytes, const char* what,
               std::string& error) {
    // Appends to data, so callers pass an empty vector. This size check refuses an oversized file
    // before anything is read.
    uint64_t size = 0;
    if (!regularFileSize(path, size, error)) return false;
    if (size > maxBytes) {
        error = path + ": " + std::to_string(size) + " bytes, more than " + what + " can have";
        return false;
    }
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = path + ": cannot be opened";
        return false;
    }
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        // Checked again while reading, because the file may have grown since its size was taken.
        if (data.size() + got > maxBytes) {
            error = path + ": more bytes than " + what + " can have";
            return false;
        }
        data.insert(data.end(), buf, buf + got);
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(f.get())) {
        error = path + ": read error";
        return false;
    }
    return true;
}

// Written beside the target and renamed over it, so that a run stopped while writing leaves
// the previous file whole.
bool writeWhole(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    const std::string tmp = path + ".tmp";
    {
        // The inner block closes the file before the rename below, which some platforms refuse for
        // an open file and which should not expose bytes still in the stream's buffer.
        std::unique_ptr<FILE, FileCloser> f(std::fopen(tmp.c_str(), "wb"));
        if (!f || std::fwrite(data.data(), 1, data.size(), f.get()) != data.size() || std::fflush(f.get()) != 0) {
            error = tmp + ": cannot be written";
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be written";
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Rounds halves away from zero, as lround does. quantise has already refused what lies outside
// int16, so there the clamp changes nothing.
int16_t roundTo16(double x) { return int16_t(std::clamp(std::lround(x), -32768L, 32767L)); }

}  // namespace

Network makeNetwork(int hidden, uint64_t seed, uint32_t version) {
    Network net;
    NetShape shape{};
    // An unknown version falls back to the current one, and version is changed with it so that the
    // label and the shape agree.
    if (!netShapeOf(version, shape)) netShapeOf(NET_VERSION, shape), version = NET_VERSION;
    net.hidden = hidden;
    net.version = version;
    net.buckets = shape.buckets;
    net.mirrored = shape.mirrored;
    // size() and the offsets below depend on hidden and buckets, so both are set before this.
    // Hidden and output biases keep the zero given here.
    net.params.assign(net.size(), 0.0f);
    Rng rng(seed);
    // About 30 active features a view: accumulators start spread over SCReLU's active range.
    for (size_t i = 0; i < net.biases(); i++) net.params[i] = float((rng.uniform() * 2 - 1) * 0.1);
    // Shrinks with the 2N inputs of the output layer so that the initial output's spread does not
    // grow with N: about 0.044 at N = 256.
    const double out = 1.0 / std::sqrt(2.0 * hidden);
    for (size_t i = net.outputWeights(); i < net.outputBias(); i++) net.params[i] = float((rng.uniform() * 2 - 1) * out);
    return net;
}

// Follows quantisedEval step by step in double precision, without its scaling: one unit at h = 1
// with output weight 1 gives 1.0 here and 400 there.
double networkOutput(const Network& net, const Sample& s) {
    const int n = net.hidden;
    uint16_t feats[2][MAX_ACTIVE];
    const int count = sampleFeatures(s, feats[0], feats[1], net.mirrored);
    const int bucket = net.bucketOf(count);
    double out = net.params[net.outputBias() + bucket];
    // Each bucket owns 2N consecutive output weights, the first N for the side to move's
    // accumulator and the next N for the opponent's, which is the order of feats.
    const size_t outW = net.outputWeights() + size_t(bucket) * 2 * n;
    std::vector<double> acc(n);
    for (int v = 0; v < 2; v++) {
        for (int i = 0; i < n; i++) acc[i] = net.params[net.biases() + i];
        for (int k = 0; k < count; k++)
            for (int i = 0; i < n; i++) acc[i] += net.params[size_t(feats[v][k]) * n + i];
        for (int i = 0; i < n; i++) {
            const double h = std::clamp(acc[i], 0.0, 1.0);
            out += h * h * net.params[outW + size_t(v) * n + i];
        }
    }
    return out;
}

// On failure q may be left partly filled, so callers must not use it after a false return.
bool quantise(const Network& net, QuantNet& q, std::string& error, double biasCorrection) {
    const int n = net.hidden;
    q = QuantNet{};
    q.hidden = n;
    q.version = net.version;
    q.buckets = net.buckets;
    q.mirrored = net.mirrored;
    // Done before any rounding, since lround has no defined result for NaN or infinity.
    for (float x : net.params) {
        if (!std::isfinite(x)) {
            error = "the network has a weight that is not a finite number";
            return false;
        }
    }
    q.featureWeights.resize(size_t(768) * n);
    q.biases.resize(n);
    q.outputWeights.resize(2 * size_t(n) * net.buckets);
    q.outputBiases.resize(net.buckets);
    // Symmetric on purpose of the test itself: -32768 is refused although int16 could hold it.
    const auto in16 = [](double x) { return std::fabs(x) <= 32767.0; };
    // The entries refer to q's vectors and take their counts from them, so the resizes above have
    // to come first.
    const struct {
        std::vector<int16_t>& to;
        size_t from;
        double scale, shift;
        const char* what;
    } parts[] = {
        {q.featureWeights, net.featureWeights(), double(QA), 0, "feature weight "},
        {q.biases, net.biases(), double(QA), 0, "hidden bias "},
        {q.outputWeights, net.outputWeights(), double(QB), 0, "output weight "},
        {q.outputBiases, net.outputBias(), double(QA) * QB, biasCorrection * QA * QB / NET_SCALE, "output bias "},
    };
    for (const auto& part : parts) {
        for (size_t i = 0; i < part.to.size(); i++) {
            const double x = double(net.params[part.from + i]) * part.scale + part.shift;
            // The rounded value is tested, not the raw one: 32767.4 passes as 32767, while 32767.6
            // would become 32768 and is refused.
            if (!in16(std::round(x))) {
                error = part.what + std::to_string(i) + " (" + std::to_string(std::lround(x)) +
                        " quantised) does not fit int16";
                return false;
            }
            part.to[i] = roundTo16(x);
        }
    }
    char reason[200];
    // Each value fitting int16 does not bound the sums over many of them, so those are checked on
    // the finished integers.
    if (!netBoundsFit(q.featureWeights.data(), q.biases.data(), q.outputWeights.data(), n, q.buckets, QA, reason,
                      sizeof reason)) {
        error = reason;
        return false;
    }
    return true;
}

// Uses q's own qa, qb and scale, not the constants, so that a file read with other quantisation is
// evaluated correctly.
int quantisedEval(const QuantNet& q, const Sample& s) {
    const int n = q.hidden;
    uint16_t feats[2][MAX_ACTIVE];
    const int count = sampleFeatures(s, feats[0], feats[1], q.mirrored);
    const int bucket = q.buckets > 1 ? netOutputBucket(count) : 0;
    const int16_t* outW = q.outputWeights.data() + size_t(bucket) * 2 * n;
    // 64 bits are needed: at c = 255 and a weight of 32767 one unit adds about 2.13e9, so two such
    // units would overflow 32 bits.
    int64_t sum = 0;
    std::vector<int32_t> acc(n);
    for (int v = 0; v < 2; v++) {
        for (int i = 0; i < n; i++) acc[i] = q.biases[i];
        for (int k = 0; k < count; k++)
            for (int i = 0; i < n; i++) acc[i] += q.featureWeights[size_t(feats[v][k]) * n + i];
        for (int i = 0; i < n; i++) {
            const int64_t c = std::clamp(acc[i], 0, q.qa);
            sum += c * c * outW[size_t(v) * n + i];
        }
    }
    // The sum is on the scale QA^2 * QB, and the first division brings it to the bias's QA * QB.
    // One unit at c = 255 with weight 64 gives 4161600 / 255 = 16320, then 16320 * 400 / 16320 =
    // 400. Both divisions truncate towards zero, so their order matters to the result.
    return int((sum / q.qa + q.outputBiases[bucket]) * q.scale / (int64_t(q.qa) * q.qb));
}

// q should be quantised with no correction, or the mean is only what remains after the one it has.
// Positive means that the integers come out too low: differences of 2.4 and 1.6 centipawns give
// 2.0, which quantise turns into about 82 bias units. With no positions it is 0.
double outputBiasCorrection(const Network& net, const QuantNet& q, const Sample* s, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; i++) sum += networkOutput(net, s[i]) * NET_SCALE - quantisedEval(q, s[i]);
    return n ? sum / double(n) : 0;
}

bool writeNetFile(const std::string& path, const Network& net, std::string& error, double biasCorrection) {
    QuantNet q;
    // Nothing is opened until the network has passed, so a refused one leaves an existing file at
    // path as it was.
    if (!quantise(net, q, error, biasCorrection)) {
        error = path + " not written: " + error;
        return false;
    }
    // Built before the header, which carries the payload's length and checksum.
    std::vector<uint8_t> payload;
    payload.reserve(netPayloadBytes(q.hidden, q.buckets));
    // Two's complement, low byte first: -2 is stored as FE FF.
    const auto put16 = [&](int16_t v) {
        payload.push_back(uint8_t(uint16_t(v)));
        payload.push_back(uint8_t(uint16_t(v) >> 8));
    };
    for (int16_t v : q.featureWeights) put16(v);
    for (int16_t v : q.biases) put16(v);
    for (int16_t v : q.outputWeights) put16(v);
    for (int16_t v : q.outputBiases) put16(v);
    NetShape shape{};
    netShapeOf(q.version, shape);
    std::vector<uint8_t> file(NET_MAGIC, NET_MAGIC + 8);
    // Nine words after the 8 magic bytes, so the checksum lies at offset 40, where readNetFile
    // looks for it. It covers the payload and not the header.
    for (uint32_t v : {q.version, shape.arch, NET_INPUTS, uint32_t(q.hidden), uint32_t(QA), uint32_t(QB),
                       uint32_t(NET_SCALE), uint32_t(payload.size()), netChecksum(payload.data(), payload.size())})
        put32(file, v);
    file.insert(file.end(), payload.begin(), payload.end());
    return writeWhole(path, file, error);
}

bool readNetFile(const std::string& path, QuantNet& q, std::string& error) {
    std::vector<uint8_t> d;
    // 4096 is also the largest hidden size accepted below, so the cap bounds memory before the
    // header has been looked at.
    if (!readWhole(path, d, NET_HEADER_BYTES + netPayloadBytes(4096), "a network file", error)) return false;
    const auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (d.size() < size_t(NET_HEADER_BYTES)) return fail("too short for a network file");
    if (std::memcmp(d.data(), NET_MAGIC, 8) != 0) return fail("not a network file");
    const uint32_t version = get32(&d[8]), arch = get32(&d[12]), inputs = get32(&d[16]), hidden = get32(&d[20]);
    const uint32_t qa = get32(&d[24]), qb = get32(&d[28]), scale = get32(&d[32]), length = get32(&d[36]);
    NetShape shape{};
    if (!netShapeOf(version, shape) || arch != shape.arch || inputs != NET_INPUTS)
        return fail("another format version or architecture");
    // The range of hidden is settled before it enters the length computation and the allocations
    // below.
    if (hidden < 1 || hidden > 4096 || qa < 1 || qa > 32767 || qb < 1 || qb > 32767 || scale < 1 || scale > 10000)
        return fail("sizes or quantisation out of range");
    if (length != netPayloadBytes(hidden, shape.buckets) || d.size() != NET_HEADER_BYTES + size_t(length))
        return fail("its length does not match its sizes");
    const uint8_t* p = &d[NET_HEADER_BYTES];
    // The length was matched to the file's size above, so the checksum stays inside d.
    if (netChecksum(p, length) != get32(&d[40])) return fail("checksum mismatch");
    q = QuantNet{};
    q.hidden = int(hidden);
    q.version = version;
    q.buckets = shape.buckets;
    q.mirrored = shape.mirrored;
    q.qa = int(qa);
    q.qb = int(qb);
    q.scale = int(scale);
    // Advances p with each value, so the four loops below must run in the order in which
    // writeNetFile stores the arrays.
    const auto get16 = [&]() {
        const int16_t v = int16_t(uint16_t(p[0] | p[1] << 8));
        p += 2;
        return v;
    };
    q.featureWeights.resize(size_t(768) * hidden);
    q.biases.resize(hidden);
    q.outputWeights.resize(2 * size_t(hidden) * shape.buckets);
    q.outputBiases.resize(shape.buckets);
    for (auto& v : q.featureWeights) v = get16();
    for (auto& v : q.biases) v = get16();
    for (auto& v : q.outputWeights) v = get16();
    for (auto& v : q.outputBiases) v = get16();
    return true;
}

// c.m and c.v must be as long as the parameters: only the parameter count is stored, and
// readCheckpoint expects 12 bytes for each, three floats.
bool writeCheckpoint(const std::string& path, const Checkpoint& c, std::string& error) {
    std::vector<uint8_t> b(CHECKPOINT_MAGIC, CHECKPOINT_MAGIC + 8);
    b.reserve(CHECKPOINT_HEADER_BYTES + 12 * c.net.params.size() + 4);
    put32(b, CHECKPOINT_VERSION);
    put32(b, uint32_t(c.net.hidden));
    put32(b, c.epoch);
    uint32_t correction;
    std::memcpy(&correction, &c.biasCorrection, 4);
    put32(b, correction);
    put64(b, c.step);
    put64(b, c.seed);
    put64(b, c.trainCount);
    put64(b, c.validationCount);
    put64(b, c.net.params.size());
    put32(b, c.net.version);
    put32(b, c.schedule.cosine ? 1 : 0);
    for (double x : {c.schedule.lr, c.schedule.lrEndFactor, c.schedule.dropAt, c.schedule.lambdaStart,
                     c.schedule.lambdaEnd})
        putDouble(b, x);
    putFloats(b, c.net.params);
    putFloats(b, c.m);
    putFloats(b, c.v);
    // Covers all bytes so far, header included, so it has to be appended last.
    put32(b, netChecksum(b.data(), b.size()));
    return writeWhole(path, b, error);
}

namespace {

// Every field within what a run can produce: a good checksum says that the bytes are as they
// were written, not that a run wrote them, and a wild epoch or step would make a resumed run
// loop for ever or train on NaN. "" when all are.
std::string checkpointFieldError(const Checkpoint& c) {
    // Values are compared as uint64, so a negative hidden size turns into a huge number and fails
    // the upper bound. With epoch 5, a step of 3 fails the lower one.
    const struct {
        const char* name;
        uint64_t value, lo, hi;
    } fields[] = {
        {"hidden layer size", uint64_t(c.net.hidden), MIN_HIDDEN, MAX_HIDDEN},
        {"epoch", c.epoch, 1, MAX_EPOCHS},
        {"step", c.step, c.epoch, MAX_STEPS},  // every epoch takes a step at least
        {"training position count", c.trainCount, 1, MAX_POSITIONS},
        {"validation position count", c.validationCount, 0, MAX_POSITIONS},
    };
    for (const auto& f : fields)
        if (f.value < f.lo || f.value > f.hi)
            return std::string("its ") + f.name + " is " + std::to_string(f.value) + ", outside " +
                   std::to_string(f.lo) + " to " + std::to_string(f.hi);
    if (c.net.hidden % 8) return "its hidden layer size " + std::to_string(c.net.hidden) + " is no multiple of 8";
    // Written as a negated <= because comparisons with NaN are false: NaN is refused here, where a
    // plain > would let it pass. The weight test below does the same.
    if (!(std::fabs(c.biasCorrection) <= NET_EVAL_LIMIT)) return "its output bias correction is out of range";
    // Every update clips the weights, so none lies beyond the widest clip.
    const float clip = std::max({FEATURE_CLIP, OUTPUT_CLIP, OUTPUT_BIAS_CLIP});
    for (float x : c.net.params)
        if (!(std::fabs(x) <= clip)) return "it has a weight beyond the clipping bounds or not a number";
    for (float x : c.m)
        if (!std::isfinite(x)) return "it has a first moment that is not a finite number";
    for (float x : c.v)
        if (!(x >= 0 && std::isfinite(x))) return "it has a second moment that is negative or not a finite number";
    return "";
}

}  // namespace

bool readCheckpoint(const std::string& path, Checkpoint& c, std::string& error) {
    std::vector<uint8_t> d;
    // Only its size() is used, to bound how much is read; its parameters are never allocated.
    Network largest;
    largest.hidden = 4096;
    if (!readWhole(path, d, CHECKPOINT_HEADER_BYTES + 12 * largest.size() + 4, "a checkpoint", error)) return false;
    const auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (d.size() < size_t(CHECKPOINT_V1_HEADER_BYTES) + 4 || std::memcmp(d.data(), CHECKPOINT_MAGIC, 8) != 0)
        return fail("not a checkpoint");
    const uint32_t version = get32(&d[8]);
    if (version != 1 && version != CHECKPOINT_VERSION) return fail("a checkpoint of another version");
    const size_t header = version == 1 ? CHECKPOINT_V1_HEADER_BYTES : CHECKPOINT_HEADER_BYTES;
    // Version 2 fields reach to byte 112, so this must pass before the network version at offset
    // 64 is read.
    if (d.size() < header + 4) return fail("not a checkpoint");
    const uint32_t hidden = get32(&d[12]);
    // Version 1 held the first network file's architecture and no schedules.
    const uint32_t netVersion = version == 1 ? NET_VERSION_1 : get32(&d[64]);
    NetShape shape{};
    if (!netShapeOf(netVersion, shape)) return fail("a network of an unknown architecture");
    Checkpoint r;
    r.net.hidden = int(hidden);
    r.net.version = netVersion;
    r.net.buckets = shape.buckets;
    r.net.mirrored = shape.mirrored;
    // The range test stands first so that size() is not computed from an arbitrary hidden. The
    // stored count must then match the shape that the version implies.
    if (hidden < 1 || hidden > 4096 || get64(&d[56]) != r.net.size()) return fail("sizes out of range");
    if (d.size() != header + 12 * r.net.size() + 4) return fail("its length does not match its sizes");
    if (netChecksum(d.data(), d.size() - 4) != get32(&d[d.size() - 4])) return fail("checksum mismatch");
    r.epoch = get32(&d[16]);
    const uint32_t correction = get32(&d[20]);
    std::memcpy(&r.biasCorrection, &correction, 4);
    r.step = get64(&d[24]);
    r.seed = get64(&d[32]);
    r.trainCount = get64(&d[40]);
    r.validationCount = get64(&d[48]);
    if (version != 1) {
        Schedule& s = r.schedule;
        s.cosine = get32(&d[68]) != 0;
        s.lr = getDouble(&d[72]);
        s.lrEndFactor = getDouble(&d[80]);
        s.dropAt = getDouble(&d[88]);
        s.lambdaStart = getDouble(&d[96]);
        s.lambdaEnd = getDouble(&d[104]);
        const auto share = [](double x) { return std::isfinite(x) && x >= 0 && x <= 1; };
        // lr may not be 0, while the shares may be 0 or 1. The negated form also refuses an lr of
        // NaN.
        if (!(s.lr > 0 && s.lr <= 1) || !share(s.lrEndFactor) || !share(s.dropAt) || !share(s.lambdaStart) ||
            !share(s.lambdaEnd))
            return fail("its schedule is out of range");
        // Stays false for version 1, whose schedule then holds the struct's defaults and not what
        // the run used.
        r.hasSchedule = true;
    }
    r.net.params.resize(r.net.size());
    r.m.resize(r.net.size());
    r.v.resize(r.net.size());
    // Three equally long blocks of 4 bytes a parameter, hence the offsets of 4 and 8 times the
    // size.
    const uint8_t* p = &d[header];
    getFloats(p, r.net.params);
    getFloats(p + 4 * r.net.size(), r.m);
    getFloats(p + 8 * r.net.size(), r.v);
    if (const std::string why = checkpointFieldError(r); !why.empty()) return fail(why);
    // Everything was read into r, so a failure on the way leaves the caller's c unchanged.
    c = std::move(r);
    return true;
}

// Looks at the magic alone: a damaged checkpoint still counts as one, and readCheckpoint reports
// what is wrong with it. The regular file test comes before fopen, which could block on a FIFO.
bool isCheckpointFile(const std::string& path) {
    uint64_t size = 0;
    std::string error;
    if (!regularFileSize(path, size, error)) return false;
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    char magic[8];
    return f && std::fread(magic, 1, 8, f.get()) == 8 && std::memcmp(magic, CHECKPOINT_MAGIC, 8) == 0;
}
