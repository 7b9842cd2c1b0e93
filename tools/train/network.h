#pragma once
// The float network the trainer optimises, its quantised twin in the network file, and the
// checkpoint of a run.
//
// (768 -> N) x 2 -> B with SCReLU: acc = b + sum of the rows of the active features, one
// accumulator a view; out = screlu(acc_us) . outW[k][0, N) + screlu(acc_them) . outW[k][N, 2N)
// + outB[k], k the output bucket of the men on the board. The trainer predicts sigmoid(out)
// against the label, so out * 400 is centipawns. Version 1 of the file: B = 1 and the inputs
// as they are; version 2: B = 8 and each view's files flipped while its king is on e-h.
//
// Quantised: w_q = round(QA * w) for the feature weights and hidden biases, round(QB * w) for
// the output weights, round(QA * QB * outB) for the output bias. Then acc_q ~ QA * acc,
// clamp(acc_q, 0, QA)^2 ~ QA^2 * screlu(acc), and
//     ((sum screlu_q(acc_q) * w_q) / QA + outB_q) * scale / (QA * QB)
// ~ (QA * QB * out) * 400 / (QA * QB) = out * 400 centipawns, the float net's figure up to
// rounding. The trainer moves the quantised output bias by the mean of what rounding loses
// (outputBiasCorrection), so that what is left is noise of a few centipawns, not an offset.
#include <cstdint>
#include <string>
#include <vector>

#include "eval/netfile.h"
#include "position.h"

inline constexpr int QA = 255;
inline constexpr int QB = 64;
inline constexpr int NET_SCALE = 400;
// Feature weights and hidden biases: 33 x round(1.98 * 255) stays inside int16, and so does
// the fast SCReLU product v * w_q (v <= QA) of the output weights clipped to |w_q| <= 126.
inline constexpr float FEATURE_CLIP = 1.98f;
inline constexpr float OUTPUT_CLIP = 126.0f / QB;
inline constexpr float OUTPUT_BIAS_CLIP = 32000.0f / (QA * QB);

struct Network {
    int hidden = 0;
    uint32_t version = NET_VERSION;  // the network file's version, which fixes the two below
    int buckets = NET_OUTPUT_BUCKETS;
    bool mirrored = true;
    // feature weights [768][N], biases [N], output weights [B][2N], output biases [B]
    std::vector<float> params;

    size_t featureWeights() const { return 0; }
    size_t biases() const { return size_t(768) * hidden; }
    size_t outputWeights() const { return biases() + hidden; }
    size_t outputBias() const { return outputWeights() + 2 * size_t(hidden) * buckets; }
    size_t size() const { return outputBias() + buckets; }
    // The output bucket of a position with count men.
    int bucketOf(int count) const { return buckets > 1 ? netOutputBucket(count) : 0; }
};

// Random initial weights for N hidden units and the architecture of a file version, the same
// for the same seed.
Network makeNetwork(int hidden, uint64_t seed, uint32_t version = NET_VERSION);

// The float output (out above) of one position, side to move's view.
double networkOutput(const Network& net, const Sample& s);

struct QuantNet {
    int hidden = 0;
    uint32_t version = NET_VERSION;
    int buckets = NET_OUTPUT_BUCKETS;
    bool mirrored = true;
    int qa = QA, qb = QB, scale = NET_SCALE;
    std::vector<int16_t> featureWeights, biases, outputWeights, outputBiases;
};

// Quantises, then checks every bound the engine's integer arithmetic relies on (netBoundsFit,
// the engine's own check): false, with the first bound broken in error, for a network the
// engine would refuse. biasCorrection (in centipawns) is added to the output biases: see
// outputBiasCorrection.
bool quantise(const Network& net, QuantNet& q, std::string& error, double biasCorrection = 0);

// The mean of float minus integer evaluation over positions, in centipawns. Units that are
// active in most positions add their output weights' rounding errors (up to 1 / (2 QB) each)
// to every evaluation alike: tens of centipawns at N = 256, which moving the output bias by
// this mean takes back.
double outputBiasCorrection(const Network& net, const QuantNet& q, const Sample* s, size_t n);

// The integer evaluation in centipawns, side to move's view, as the engine computes it.
int quantisedEval(const QuantNet& q, const Sample& s);

// The network file (eval/netfile.h). writeNetFile refuses, with error, what quantise refuses.
bool writeNetFile(const std::string& path, const Network& net, std::string& error, double biasCorrection = 0);
bool readNetFile(const std::string& path, QuantNet& q, std::string& error);

// What a run can hold: the trainer's options stay inside these, and readCheckpoint refuses a
// checkpoint whose fields do not.
inline constexpr int MIN_HIDDEN = 8, MAX_HIDDEN = 2048;  // and a multiple of 8
inline constexpr uint32_t MAX_EPOCHS = 100000;
inline constexpr uint64_t MAX_STEPS = uint64_t(1) << 53;    // exact in the double of the moments' corrections
inline constexpr uint64_t MAX_POSITIONS = uint64_t(1) << 48;

// The run's schedules, kept in its checkpoint so that a resumed run goes on with them. Progress
// is the share of the run done, counted in batches.
struct Schedule {
    bool cosine = false;           // cosine from lr down to lr * lrEndFactor; else lr / 10 from dropAt on
    double lr = 0.001;
    double lrEndFactor = 0.00243;  // 0.3^5
    double dropAt = 0.75;
    double lambdaStart = 0.1;      // the game result's weight in the label, linear in progress
    double lambdaEnd = 0.1;        // from start to end; 0.1 beat 0.25 and 0.4 on designed-eval data
};

// A run's float state: weights, the optimiser's moments and where the run stands.
struct Checkpoint {
    Network net;
    std::vector<float> m, v;  // AdamW's first and second moments, one per parameter
    uint32_t epoch = 0;       // epochs completed
    uint64_t step = 0;        // optimiser steps taken
    uint64_t seed = 0;        // the run's seed, which also orders each epoch's data
    uint64_t trainCount = 0, validationCount = 0;
    float biasCorrection = 0;  // the one its network file was written with
    Schedule schedule;         // the run's, as its last epoch used them
    bool hasSchedule = false;  // false in a checkpoint written before schedules were kept
};

bool writeCheckpoint(const std::string& path, const Checkpoint& c, std::string& error);
bool readCheckpoint(const std::string& path, Checkpoint& c, std::string& error);

// Whether the file starts as a checkpoint does (and not as a network file).
bool isCheckpointFile(const std::string& path);
