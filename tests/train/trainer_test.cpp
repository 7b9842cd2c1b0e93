// The trainer: records in, a network that learns, a quantised file that evaluates as the
// float net does, and the refusals that keep the engine's arithmetic in range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <iterator>
#include <sstream>

#include "dataset.h"
#include "network.h"
#include "trainer.h"

namespace {

namespace fs = std::filesystem;

// The directory name carries the process id, so test processes running side by side do not
// overwrite each other's files. Within one process the tests share it, which is why they use
// different file names. Creating it again when it already exists is no error.
fs::path tempDir() {
    fs::path d = fs::temp_directory_path() / ("zandorth-train-test-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

// Loads one file under the given filters and returns the samples in file order. The counters are
// dropped; the messages go to log only when the caller passes one.
std::vector<Sample> loadAll(const std::string& path, const LoadOptions& opt, std::string* log = nullptr) {
    std::vector<Sample> v;
    LoadStats stats;
    std::ostringstream out;
    // EXPECT rather than ASSERT: ASSERT returns without a value, which a function returning a
    // vector cannot do. A failed load marks the test and whatever was read is still returned.
    EXPECT_TRUE(loadRecordFile(path, opt, v, stats, out));
    if (log) *log = out.str();
    return v;
}

// Opens the filters so that each intact record yields a sample, which lets tests compare sample
// counts with record counts. Scores are stored as int16_t, whose largest value is 32767, so the
// bound of 32768 lies above it.
LoadOptions keepEverything() {
    LoadOptions o;
    o.minPly = 0;
    o.maxScore = 32768;
    o.keepInCheck = o.keepNoisyBest = true;
    return o;
}

// The hidden size and seed must match the makeNetwork(32, 9) and seed 9 that callers put in the
// Checkpoint they train.
TrainOptions smallRun(int epochs) {
    TrainOptions o;
    o.hidden = 32;
    o.epochs = epochs;
    o.batch = 512;
    o.schedule.lr = 0.005;
    o.schedule.lambdaStart = o.schedule.lambdaEnd = 0.4; // the label the rounding bounds below were measured with
    o.threads = 2;
    o.seed = 9;
    return o;
}

// One small trained network shared by the tests that need one.
class TrainedNet : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, because training is the costly part. The
    // tests then only read the result. The shuffle comes before the split so that the validation
    // tail is a random sample and not the end of the file.
    static void SetUpTestSuite() {
        const std::string file = (tempDir() / "train.bin").string();
        ASSERT_TRUE(writeSyntheticRecords(file, 40000, 11));
        data_ = loadAll(file, LoadOptions{});
        shuffleSamples(data_, 0, data_.size(), 9);
        // Positions from trainCount_ to the end are the 2000 held out for validation. The default
        // filters may drop some of the 40000 records, so the split counts from what was loaded.
        trainCount_ = data_.size() - 2000;
        state_.net = makeNetwork(32, 9);
        state_.seed = 9;
        {
            // The untrained network's loss has to be taken before trainRun changes state_ in
            // place. It is measured on the validation range, with the options of the run that
            // follows, so that the two losses are comparable.
            Trainer before(smallRun(8), state_);
            firstLoss_ = before.loss(data_, trainCount_, data_.size());
        }
        std::ostringstream log;
        ASSERT_TRUE(trainRun(smallRun(8), data_, trainCount_, state_, log));
        log_ = log.str();
    }
    // Static because the framework builds a new fixture object for each test; ordinary members
    // would lose the trained network between tests.
    static inline std::vector<Sample> data_;
    static inline size_t trainCount_ = 0;
    static inline Checkpoint state_;
    static inline double firstLoss_ = 0;
    static inline std::string log_;
};

// Reads the losses back from the run's log. Each line overwrites train and validation, so after
// the loop they hold the figures of the last epoch.
TEST_F(TrainedNet, ATinyRunLowersTrainingAndValidationLoss) {
    double train = 0, validation = 0;
    std::istringstream in(log_);
    std::string line;
    int epochs = 0;
    while (std::getline(in, line)) {
        // The starred conversion reads the epoch number without storing or counting it, so a
        // well-formed line gives 2.
        ASSERT_EQ(std::sscanf(line.c_str(), "epoch %*u train %lf validation %lf", &train, &validation), 2) << line;
        epochs++;
    }
    EXPECT_EQ(epochs, 8);
    EXPECT_LT(validation, 0.5 * firstLoss_) << log_;
    EXPECT_LT(train, 0.5 * firstLoss_) << log_;
}

// Material decides the synthetic scores, so the net must see a queen up and a side's view.
TEST_F(TrainedNet, QuantisedFileTracksTheFloatNetAndBothViewsAgree) {
    // Quantising takes two passes: plain has no correction and serves to measure the mean error
    // that rounding causes, then q is built with that error taken out of the output bias.
    QuantNet plain, q;
    std::string error;
    ASSERT_TRUE(quantise(state_.net, plain, error)) << error;
    // The correction is measured on the validation range, exactly the 2000 positions from
    // trainCount_ on, not on positions the network was trained on.
    const double correction = outputBiasCorrection(state_.net, plain, data_.data() + trainCount_, 2000);
    ASSERT_TRUE(quantise(state_.net, q, error, correction)) << error;
    const std::string file = (tempDir() / "small.nnue").string();
    // The file is written with the same correction as q; without it the exact comparison with
    // fromFile below would fail.
    ASSERT_TRUE(writeNetFile(file, state_.net, error, correction)) << error;
    QuantNet fromFile;
    ASSERT_TRUE(readNetFile(file, fromFile, error)) << error;

    // The order matters: entries 1 and 2 are the same board with White and then Black to move, and
    // the sign checks at the end refer to them by index. The last entry has no move counters,
    // which the parser must accept.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
        "r3k2r/pp1n1ppp/2p1pn2/q7/3P4/2N1BN2/PPP2PPP/R2QK2R w KQkq - 2 9",
        "8/5k2/8/3K4/8/8/1P6/8 b - - 0 60",
        "4k3/8/8/8/8/8/8/R3K3 w - -",
    };
    std::vector<Sample> positions;
    for (const char* fen : fens) {
        Sample s;
        ASSERT_TRUE(sampleFromFen(fen, s, error)) << fen << ": " << error;
        positions.push_back(s);
    }
    // With the six positions above this makes 506, so the mean limits below allow a summed
    // absolute error of 3036 centipawns and a signed sum of 1012.
    for (size_t i = 0; i < 500; i++) positions.push_back(data_[i]);
    // Rounding the output weights to 1/QB dominates the difference: a few centipawns a
    // position, tens at worst; a layout or scaling fault costs hundreds.
    double sum = 0, signedSum = 0, worst = 0;
    for (const Sample& s : positions) {
        const double cp = networkOutput(state_.net, s) * NET_SCALE;
        const int integer = quantisedEval(q, s);
        sum += std::fabs(cp - integer);
        // Signed errors cancel unless the quantised net leans one way, so this sum shows a
        // constant offset that the absolute sum would mix with ordinary rounding noise.
        signedSum += cp - integer;
        worst = std::max(worst, std::fabs(cp - integer));
        EXPECT_EQ(quantisedEval(fromFile, s), integer);
        // Swapping the colours and the side to move leaves the position unchanged from the mover's
        // side. The integer sums must then be identical, while the float sums get a small
        // tolerance because their rounding can depend on the order of the additions.
        const Sample twin = flipColours(s);
        EXPECT_EQ(quantisedEval(q, twin), integer);
        EXPECT_NEAR(networkOutput(state_.net, twin) * NET_SCALE, cp, 1e-3);
    }
    EXPECT_LE(std::fabs(signedSum) / double(positions.size()), 2.0);
    EXPECT_LE(sum / double(positions.size()), 6.0);
    EXPECT_LE(worst, 40.0);
    // Black lacks the queen: the side to move's view decides the sign.
    EXPECT_GT(networkOutput(state_.net, positions[1]) * NET_SCALE, 400);
    EXPECT_LT(networkOutput(state_.net, positions[2]) * NET_SCALE, -400);
}

// With both schedules moving in every batch, a resumed run, its schedules read back from the
// checkpoint, takes the steps the uninterrupted run took.
TEST(Trainer, ResumedRunEqualsAnUninterruptedOne) {
    const std::string file = (tempDir() / "resume.bin").string();
    ASSERT_TRUE(writeSyntheticRecords(file, 6000, 4));
    const std::vector<Sample> loaded = loadAll(file, LoadOptions{});
    const size_t trainCount = loaded.size() - 300;
    std::ostringstream log;
    // Builds the options for a given run length. The learning rate falls and lambda rises over the
    // whole run, so a resume that misjudged its progress would take different steps.
    const auto run = [](int epochs) {
        TrainOptions o = smallRun(epochs);
        o.schedule.cosine = true;
        o.schedule.lrEndFactor = 0.01;
        o.schedule.lambdaStart = 0.2;
        o.schedule.lambdaEnd = 0.6;
        return o;
    };

    std::vector<Sample> data = loaded;
    Checkpoint whole;
    whole.net = makeNetwork(32, 9);
    whole.seed = 9;
    ASSERT_TRUE(trainRun(run(4), data, trainCount, whole, log));

    // The first two of the four epochs, saved as the run saves them.
    data = loaded;
    // Starts from the same network and seed as whole; any other start would make the final
    // comparison meaningless.
    Checkpoint half;
    half.net = makeNetwork(32, 9);
    half.seed = 9;
    {
        // The options say four epochs though only two are run, because the schedules stretch over
        // the whole length. With run(2) the cosine would reach its end after the second epoch and
        // the steps would already differ from those of whole.
        Trainer trainer(run(4), half);
        for (int e = 0; e < 2; e++) trainer.epoch(data, trainCount);
    }
    // The schedule and training count are set by hand here, since the Trainer is driven directly
    // and not through trainRun. They must be in place before the checkpoint is written.
    half.schedule = run(4).schedule;
    half.trainCount = trainCount;
    const std::string saved = (tempDir() / "half-e2.ckpt").string();
    std::string error;
    ASSERT_TRUE(writeCheckpoint(saved, half, error)) << error;
    Checkpoint resumed;
    ASSERT_TRUE(readCheckpoint(saved, resumed, error)) << error;
    EXPECT_EQ(resumed.epoch, 2u);
    ASSERT_TRUE(resumed.hasSchedule);
    // smallRun has a constant lambda of 0.4 and another learning rate schedule, so the results can
    // match only if the schedule read from the checkpoint is used.
    TrainOptions rest = smallRun(4);  // the schedules as the command line's resume takes them
    rest.schedule = resumed.schedule;
    // The resumed run begins from the loaded order, although the array in the uninterrupted run
    // had already been through two epochs. Equality therefore requires that an epoch's batches do
    // not depend on what earlier epochs left in the array.
    data = loaded;
    std::ostringstream resumedLog;
    ASSERT_TRUE(trainRun(rest, data, trainCount, resumed, resumedLog));

    // rfind from position 0 tests for a prefix: the first line logged must be epoch 3, so the
    // finished epochs are not run again.
    EXPECT_EQ(resumedLog.str().rfind("epoch 3 ", 0), 0u) << resumedLog.str();
    EXPECT_EQ(resumed.epoch, 4u);
    EXPECT_EQ(resumed.step, whole.step);
    // Compared exactly, with no tolerance, though two threads do the work: the order in which
    // threads finish must not reach the sums.
    EXPECT_EQ(resumed.net.params, whole.net.params);
    // The moments are compared as well, because equal weights with different moments would part at
    // the next step.
    EXPECT_EQ(resumed.m, whole.m);
    EXPECT_EQ(resumed.v, whole.v);
}

// A good checksum does not make the fields sane: each one out of range is refused by name.
TEST(Trainer, CheckpointFieldsOutOfRangeAreRefused) {
    // Builds a checkpoint that the reader accepts for a hidden size of 8, so that a case needs to
    // spoil only one thing. Both moment arrays must be as long as the parameters.
    const auto make = [](int hidden) {
        Checkpoint c;
        c.net = makeNetwork(hidden, 1);
        c.m.assign(c.net.size(), 0.0f);
        c.v.assign(c.net.size(), 0.0f);
        c.epoch = 3;
        c.step = 30;
        c.seed = 1;
        c.trainCount = 1000;
        c.validationCount = 10;
        return c;
    };
    struct Case {
        // Part of the expected message, or null for the control case that must be read back.
        const char* error;
        int hidden;
        void (*spoil)(Checkpoint&);
    } cases[] = {
        {nullptr, 8, [](Checkpoint&) {}},
        {"its epoch is 4294967295, outside 1 to 100000", 8, [](Checkpoint& c) { c.epoch = 0xFFFFFFFF; }},
        {"its epoch is 0, outside", 8, [](Checkpoint& c) { c.epoch = 0; }},
        {"its step is 18446744073709551615, outside", 8, [](Checkpoint& c) { c.step = UINT64_MAX; }},
        {"its step is 2, outside 3 to", 8, [](Checkpoint& c) { c.step = 2; }},
        {"its training position count is 0", 8, [](Checkpoint& c) { c.trainCount = 0; }},
        {"its hidden layer size is 4, outside 8 to 2048", 4, [](Checkpoint&) {}},
        {"no multiple of 8", 12, [](Checkpoint&) {}},
        {"bias correction", 8, [](Checkpoint& c) { c.biasCorrection = NAN; }},
        {"a weight beyond", 8, [](Checkpoint& c) { c.net.params[40] = NAN; }},
        {"a weight beyond", 8, [](Checkpoint& c) { c.net.params[c.net.outputBias()] = 100.0f; }},
        {"first moment", 8, [](Checkpoint& c) { c.m[7] = INFINITY; }},
        {"second moment", 8, [](Checkpoint& c) { c.v[7] = -1.0f; }},
    };
    const std::string file = (tempDir() / "fields.ckpt").string();
    for (const Case& c : cases) {
        Checkpoint written = make(c.hidden);
        // The damage is done before writing, so the checksum covers the bad value and the refusal
        // has to come from the field checks.
        c.spoil(written);
        std::string error;
        ASSERT_TRUE(writeCheckpoint(file, written, error)) << error;
        Checkpoint read;
        // The untouched checkpoint must pass; otherwise the refusals below could come from
        // something make() itself got wrong.
        if (!c.error) {
            EXPECT_TRUE(readCheckpoint(file, read, error)) << error;
            EXPECT_EQ(read.net.params, written.net.params);
            continue;
        }
        EXPECT_FALSE(readCheckpoint(file, read, error)) << c.error;
        // Only a fragment has to match. For example, epoch 3 with step 2 gives a lower limit of 3,
        // one step for each epoch, and a hidden size of 12 lies within 8 to 2048 but leaves 4 when
        // divided by 8.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A checkpoint written before the schedules were kept (version 1: a 64-byte header, the first
// architecture) still reads, as that architecture and without schedules.
TEST(Trainer, FirstVersionCheckpointsStillRead) {
    Checkpoint c;
    c.net = makeNetwork(8, 3, NET_VERSION_1);
    // The two moments get different values so that swapping them while reading would show in the
    // comparison of v.
    c.m.assign(c.net.size(), 0.25f);
    c.v.assign(c.net.size(), 0.5f);
    c.epoch = 7;
    c.step = 1234;
    c.trainCount = 1000;
    const std::string path = (tempDir() / "old.ckpt").string();
    std::string error;
    ASSERT_TRUE(writeCheckpoint(path, c, error)) << error;
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        // The empty braces make a default iterator, which stands for the end of the stream, so the
        // whole file is taken.
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // 112 header bytes and 4 checksum bytes make 116; anything longer has contents left between
    // the two cuts below.
    ASSERT_GT(bytes.size(), 116u);
    // Without the fields version 2 added (bytes 64 to 112) and the checksum, which is redone.
    std::vector<uint8_t> b(bytes.begin(), bytes.begin() + 64);
    // Skips 48 header bytes and drops the old checksum, leaving the 64-byte header directly
    // followed by the arrays.
    b.insert(b.end(), bytes.begin() + 112, bytes.end() - 4);
    b[8] = 1;
    // The checksum must be taken after the cut and the change of version, since it covers both. It
    // is appended lowest byte first.
    const uint32_t sum = netChecksum(b.data(), b.size());
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(sum >> (8 * i)));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read again.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    Checkpoint r;
    ASSERT_TRUE(readCheckpoint(path, r, error)) << error;
    EXPECT_EQ(r.net.version, NET_VERSION_1);
    EXPECT_EQ(r.net.buckets, 1);
    EXPECT_FALSE(r.net.mirrored);
    EXPECT_FALSE(r.hasSchedule);
    EXPECT_EQ(r.epoch, 7u);
    EXPECT_EQ(r.step, 1234u);
    EXPECT_EQ(r.net.params, c.net.params);
    EXPECT_EQ(r.v, c.v);
}

// Fixes the ends and the middle of the cosine and both sides of the step. Halfway the cosine term
// is zero, so the rate is the mean of start and end: 0.001 * 1.00243 / 2 = 0.000501215, while
// lambda moves in a straight line from 0.2 to 0.4 and stands at 0.3. The default schedule divides
// the rate by ten at three quarters of the run, with 0.75 itself already on the lower rate.
TEST(Trainer, SchedulesRunFromTheirStartToTheirEnd) {
    Schedule cosine;
    cosine.cosine = true;
    cosine.lambdaStart = 0.2;
    cosine.lambdaEnd = 0.4;
    Schedule step;
    struct Case {
        const Schedule* s;
        double progress, lr, lambda;
    } cases[] = {
        {&cosine, 0, 0.001, 0.2},
        {&cosine, 0.5, 0.001 * (1 + 0.00243) / 2, 0.3},
        {&cosine, 1, 0.001 * 0.00243, 0.4},
        {&step, 0.74, 0.001, 0.1},
        {&step, 0.75, 0.0001, 0.1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(learningRate(*c.s, c.progress), c.lr, 1e-9) << c.progress;
        EXPECT_NEAR(resultWeight(*c.s, c.progress), c.lambda, 1e-7) << c.progress;
    }
}

// A rate far too high drives the output weights to their clip, where 512 of them could
// overflow the engine's output sum: the run keeps every bucket within the bound, so that each
// network it saves is written.
TEST(Trainer, EveryNetworkARunSavesIsWritten) {
    const std::string file = (tempDir() / "wild.bin").string();
    ASSERT_TRUE(writeSyntheticRecords(file, 20000, 5));
    std::vector<Sample> data = loadAll(file, LoadOptions{});
    shuffleSamples(data, 0, data.size(), 2);
    TrainOptions o;
    o.hidden = 256;
    o.epochs = 2;
    o.batch = 512;
    // Sixty times the rate of smallRun; with the weight decay at zero as well, nothing pulls the
    // weights back from their limits.
    o.schedule.lr = 0.3;
    o.weightDecay = 0;
    // Saves after each epoch, so the first network is checked too and not just the final one.
    o.saveEvery = 1;
    o.seed = 2;
    o.out = (tempDir() / "wild").string();
    Checkpoint state;
    state.net = makeNetwork(256, 2);
    state.seed = 2;
    std::ostringstream log;
    ASSERT_TRUE(trainRun(o, data, data.size() - 200, state, log));
    for (int e = 1; e <= 2; e++) {
        QuantNet q;
        std::string error;
        // Reading the file back proves both that it was written and that its contents are
        // accepted. The names follow from the prefix, as in wild-e1.nnue.
        EXPECT_TRUE(readNetFile(o.out + "-e" + std::to_string(e) + ".nnue", q, error)) << log.str();
    }
}

TEST(Trainer, ExporterRefusesWhatTheEngineCouldOverflowOn) {
    struct Case {
        const char* what;
        int hidden;
        void (*spoil)(Network&);
    } cases[] = {
        {"a hidden unit's accumulator",
         8,
         [](Network& n) {
             // Gives unit 3 of 8 a weight of plus or minus 4 from each of the first 32 features.
             // The signs alternate, so these weights add up to zero; the refusal requires a check
             // that looks at what same-signed features can reach together.
             for (int f = 0; f < 32; f++) n.params[size_t(f) * 8 + 3] = f % 2 ? 4.0f : -4.0f;
             n.params[n.biases() + 3] = 1.0f;
         }},
        {"an output weight", 8, [](Network& n) { n.params[n.outputWeights() + 5] = -2.1f; }},
        {"the output sum", 256,
         [](Network& n) {
             // Each weight is at its permitted limit, so only the sum can be at fault. It takes
             // the 512 weights of 256 units in two views; the 16 weights of a hidden size of 8
             // pass at the same limit further down.
             for (size_t i = n.outputWeights(); i < n.outputBias(); i++) n.params[i] = OUTPUT_CLIP;
         }},
        {"the output bias", 8, [](Network& n) { n.params[n.outputBias()] = 2.1f; }},
        {"a weight that is not a number", 8, [](Network& n) { n.params[17] = NAN; }},
    };
    const std::string file = (tempDir() / "refused.nnue").string();
    for (const Case& c : cases) {
        Network net = makeNetwork(c.hidden, 1);
        std::string error;
        // The unspoiled network must be written first, which shows that the later refusal comes
        // from the spoiled value.
        ASSERT_TRUE(writeNetFile(file, net, error)) << c.what << ": " << error;
        // Removed so that the existence check after the refusal cannot be satisfied or upset by
        // this first file.
        fs::remove(file);
        c.spoil(net);
        EXPECT_FALSE(writeNetFile(file, net, error)) << c.what;
        EXPECT_FALSE(fs::exists(file)) << c.what;
        EXPECT_NE(error.find(file), std::string::npos) << error;
    }
    // At the clipping bounds the accumulator and the products still fit.
    Network edge = makeNetwork(8, 1);
    // The parameters lie in the order feature weights, hidden biases, output weights, output bias,
    // so this loop covers the biases as well.
    for (size_t i = 0; i < edge.outputWeights(); i++) edge.params[i] = FEATURE_CLIP;
    for (size_t i = edge.outputWeights(); i < edge.outputBias(); i++) edge.params[i] = -OUTPUT_CLIP;
    edge.params[edge.outputBias()] = OUTPUT_BIAS_CLIP;
    QuantNet q;
    std::string error;
    EXPECT_TRUE(quantise(edge, q, error)) << error;
}

TEST(Records, DamagedAndTruncatedRecordsAreReportedAndSkipped) {
    const fs::path dir = tempDir();
    const std::string file = (dir / "damaged.bin").string();
    ASSERT_TRUE(writeSyntheticRecords(file, 10, 2));
    // Read before the damage is done, as the reference for the records that must survive it.
    const std::vector<Sample> clean = loadAll(file, keepEverything());
    ASSERT_EQ(clean.size(), 10u);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // Byte 20 of the fourth record. Records are 32 bytes, so the report names byte 96, where
        // that record starts, and not the byte that changed.
        f.seekp(3 * RECORD_BYTES + 20);
        f.put(char(0x5A));
        // Ten records end at byte 320, so the seven bytes added here are a tail too short to be a
        // record.
        f.seekp(0, std::ios::end);
        f.write("partial", 7);
    }
    std::string log;
    const std::vector<Sample> read = loadAll(file, keepEverything(), &log);
    EXPECT_NE(log.find(file + ": damaged record at byte 96"), std::string::npos) << log;
    EXPECT_NE(log.find(file + ": truncated record of 7 bytes at byte 320"), std::string::npos) << log;
    ASSERT_EQ(read.size(), 9u);
    for (size_t i = 0; i < read.size(); i++) {
        // Record 3 is missing from the second reading, so from there on the indices are shifted by
        // one: read[3] is compared with clean[4].
        const Sample& want = clean[i < 3 ? i : i + 1];
        EXPECT_EQ(read[i].occupied, want.occupied);
        EXPECT_EQ(read[i].target, want.target);
    }
    std::vector<Sample> none;
    LoadStats stats;
    std::ostringstream missing;
    EXPECT_FALSE(loadRecordFile((dir / "absent.bin").string(), LoadOptions{}, none, stats, missing));
    EXPECT_NE(missing.str().find("absent.bin: cannot be opened"), std::string::npos);
    std::ostringstream device;
    // A device that never ends must be refused before reading starts, or the load would not
    // return.
    EXPECT_FALSE(loadRecordFile("/dev/zero", LoadOptions{}, none, stats, device));
    EXPECT_NE(device.str().find("/dev/zero: not a regular file"), std::string::npos) << device.str();
}

// A file beyond the budget is read as chunks spread over all of it, not as its first part.
TEST(Records, FilesBeyondTheBudgetAreSampledInChunksSpreadOverThem) {
    const std::string file = (tempDir() / "sampled.bin").string();
    // Five chunks against a budget of two: the file cannot be covered, and the chunk starts must
    // be spread over it.
    const uint64_t whole = 5 * SAMPLE_CHUNK_RECORDS;
    ASSERT_TRUE(writeSyntheticRecords(file, whole, 3));
    const std::vector<Sample> all = loadAll(file, keepEverything());
    ASSERT_EQ(all.size(), whole);
    std::vector<Sample> part;
    LoadStats stats;
    std::ostringstream log;
    ASSERT_TRUE(loadRecordFile(file, keepEverything(), part, stats, log, 2 * SAMPLE_CHUNK_RECORDS));
    ASSERT_EQ(part.size(), 2 * SAMPLE_CHUNK_RECORDS);
    EXPECT_EQ(stats.records, 2 * SAMPLE_CHUNK_RECORDS);
    // The chunks start at records 0 and whole / 2, that is at 0 and 2.5 chunks, so the second one
    // is not aligned to a multiple of the chunk size.
    for (uint64_t i = 0; i < SAMPLE_CHUNK_RECORDS; i++) {
        ASSERT_EQ(std::memcmp(&part[i], &all[i], sizeof(Sample)), 0) << i;
        ASSERT_EQ(std::memcmp(&part[SAMPLE_CHUNK_RECORDS + i], &all[whole / 2 + i], sizeof(Sample)), 0) << i;
    }

    struct Case {
        std::vector<uint64_t> records;
        uint64_t budget;
        // Shares are in proportion to the record counts and add up to the budget, or to the total
        // when the budget is larger. With 10 and 30 records and a budget of 20 they are 5 and 15;
        // three files of one record and a budget of 2 give 0, 1 and 1, so rounding loses nothing.
        std::vector<uint64_t> shares;
    } cases[] = {
        {{10, 20, 30}, 60, {10, 20, 30}},
        {{10, 20, 30}, 1000, {10, 20, 30}},
        {{10, 30}, 20, {5, 15}},
        {{0, 7, 0}, 3, {0, 3, 0}},
        {{1, 1, 1}, 2, {0, 1, 1}},
        {{uint64_t(1) << 40, uint64_t(1) << 40}, 1000, {500, 500}},
    };
    for (const Case& c : cases) EXPECT_EQ(recordShares(c.records, c.budget), c.shares) << c.budget;
}

// Result 2 is a White win and is turned to the side to move, whereas the score is already from
// that side. For the first case the label is 0.4 * 1 + 0.6 * 0.5 = 0.7; with Black to move the
// result part becomes 0, leaving 0.3. A draw with score 400 gives 0.2 + 0.6 * 0.731 = 0.639, also
// for Black. The other cases mark the limits: ply 15 is dropped and 16 kept, 9999 kept and 10000
// dropped with either sign.
TEST(Records, FilterAndLabelFollowTheSideToMove) {
    struct Case {
        int ply, score, result, flags;
        bool kept;
        float label;  // lambda 0.4
    } cases[] = {
        {16, 0, 2, 0, true, 0.7f},                     // White won, White to move
        {16, 0, 2, RECORD_BLACK_TO_MOVE, true, 0.3f},  // White won, Black to move
        {40, 400, 1, RECORD_BLACK_TO_MOVE, true, float(0.2 + 0.6 / (1 + std::exp(-1.0)))},
        {15, 0, 1, 0, false, 0},
        {30, 0, 1, RECORD_IN_CHECK, false, 0},
        {30, 0, 1, RECORD_NOISY_BEST, false, 0},
        {30, 9999, 2, 0, true, float(0.4 + 0.6 / (1 + std::exp(-9999 / 400.0)))},
        {30, 10000, 2, 0, false, 0},
        {30, -10000, 0, 0, false, 0},
    };
    const std::string file = (tempDir() / "filter.bin").string();
    {
        std::ofstream out(file, std::ios::binary);
        for (const Case& c : cases) {
            TrainingRecord r{};
            // Bits 4 and 60 are e1 and e8, the only occupied squares.
            r.occupied = (uint64_t(1) << 4) | (uint64_t(1) << 60);
            // Two pieces share a byte, the lower square in the low four bits: code 3 for e1, and
            // code 3 with bit 8 set for e8, giving 179.
            r.pieces[0] = 3 | (8 | 3) << 4;
            r.score = int16_t(c.score);
            r.result = uint8_t(c.result);
            r.flags = uint8_t(c.flags);
            r.ply = uint16_t(c.ply);
            uint8_t b[RECORD_BYTES];
            packRecord(r, b);
            out.write(reinterpret_cast<const char*>(b), RECORD_BYTES);
        }
    }
    const std::vector<Sample> read = loadAll(file, LoadOptions{});
    // Walks the loaded samples while the loop walks all cases. This works because the loader keeps
    // the file order and skips only the dropped records.
    size_t k = 0;
    for (const Case& c : cases) {
        if (!c.kept) continue;
        // Stops the test before read[k] goes past the end when too few samples were kept.
        ASSERT_LT(k, read.size());
        EXPECT_NEAR(sampleLabel(read[k], 0.4f), c.label, 1e-6) << "ply " << c.ply << " score " << c.score;
        EXPECT_EQ(read[k].blackToMove, (c.flags & RECORD_BLACK_TO_MOVE) ? 1 : 0);
        k++;
    }
    // Catches the opposite error, records kept that should have been dropped at the end of the
    // list.
    EXPECT_EQ(read.size(), k);
}

TEST(Position, FeaturesOfBothViewsAndBadFens) {
    Sample s;
    std::string error;
    // White king e1, black pawn d7, Black to move: Black's own pawn is feature type 0,
    // square d7 ^ 56 = d2 in its view; in White's view it is an enemy pawn on d7.
    ASSERT_TRUE(sampleFromFen("8/3p4/8/8/8/8/8/4K2k b - - 0 1", s, error)) << error;
    uint16_t us[MAX_ACTIVE], them[MAX_ACTIVE];
    // A feature index is piece type * 64 + square, plus 384 for enemy pieces, as six types take
    // 384 places. The caller provides arrays of MAX_ACTIVE entries and only the returned count of
    // them is filled.
    ASSERT_EQ(sampleFeatures(s, us, them, false), 3);
    const std::vector<uint16_t> black(us, us + 3), white(them, them + 3);
    // Lowest square first: e1 (4), h1 (7), d7 (51).
    EXPECT_EQ(white, (std::vector<uint16_t>{5 * 64 + 4, 384 + 5 * 64 + 7, 384 + 51}));
    // Black's view keeps the board order of the pieces while each square is turned by ^ 56: the
    // enemy king goes from 4 to 60, its own king from 7 to 63 and the pawn from 51 to 11.
    EXPECT_EQ(black, (std::vector<uint16_t>{384 + 5 * 64 + 60, 5 * 64 + 63, 11}));
    // Mirrored: both kings stand on e-h, so both views flip the files.
    ASSERT_EQ(sampleFeatures(s, us, them, true), 3);
    // Flipping the files is ^ 7: e1 goes from 4 to 3, h1 from 7 to 0 and d7 from 51 to 52.
    EXPECT_EQ(std::vector<uint16_t>(them, them + 3), (std::vector<uint16_t>{5 * 64 + 3, 384 + 5 * 64 + 0, 384 + 52}));
    EXPECT_EQ(std::vector<uint16_t>(us, us + 3), (std::vector<uint16_t>{384 + 5 * 64 + 59, 5 * 64 + 56, 12}));
    // Only the view whose king is on e-h flips: White's king d1, Black's h1.
    ASSERT_TRUE(sampleFromFen("8/3p4/8/8/8/8/8/3K3k w - - 0 1", s, error)) << error;
    ASSERT_EQ(sampleFeatures(s, us, them, true), 3);
    EXPECT_EQ(std::vector<uint16_t>(us, us + 3), (std::vector<uint16_t>{5 * 64 + 3, 384 + 5 * 64 + 7, 384 + 51}));
    // Black's view is turned and then flipped: d1 goes from 3 through 59 to 60, h1 from 7 through
    // 63 to 56, and the pawn from 51 through 11 to 12.
    EXPECT_EQ(std::vector<uint16_t>(them, them + 3), (std::vector<uint16_t>{384 + 5 * 64 + 60, 5 * 64 + 56, 12}));

    // In order: empty text, no kings, no side to move, an unknown side, a rank of seven files, a
    // rank of nine, seven ranks, a pawn on the first rank, two black kings, an unknown piece
    // letter and nine ranks.
    for (const char* bad : {"", "8/8/8/8/8/8/8/8 w", "4k3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3 x",
                            "4k3/8/8/8/8/8/8/4K2 w", "4k3/8/8/8/8/8/8/4K4 w", "4k3/8/8/8/8/8/8 w",
                            "4k3/8/8/8/8/8/8/4K2P w", "4kk2/8/8/8/8/8/8/4K3 w", "4k3/8/8/8/8/8/8/4X3 w",
                            "4k3/8/8/8/8/8/8/4K3/8 w"})
        EXPECT_FALSE(sampleFromFen(bad, s, error)) << bad;
}

}  // namespace
