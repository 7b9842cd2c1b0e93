#pragma once
// The training loop: a fixed pool of threads, each computing the gradient of its share of a
// batch into a buffer of its own; the buffers are then summed in a fixed order, a slice of the
// parameters a thread, and AdamW steps and clips that slice. The same data, seed and thread
// count give the same network bit for bit.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "network.h"

struct TrainOptions {
    int hidden = 256;
    uint32_t version = NET_VERSION;  // of the network file, which fixes the architecture
    int epochs = 40;
    int batch = 16384;
    Schedule schedule;         // learning rate and result weight over the run
    double weightDecay = 0.01;
    int threads = 1;
    int saveEvery = 10;        // checkpoint every this many epochs, and after the last
    uint64_t seed = 1;
    std::string out;           // prefix of the files written (OUT-eE.ckpt, OUT-eE.nnue); empty: none
};

// Threads created once; run() hands every thread (the caller is thread 0) the same job.
class Pool {
public:
    explicit Pool(int threads);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    void run(const std::function<void(int)>& job);
    int size() const { return int(workers_.size()) + 1; }

private:
    void work(int index);
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(int)>* job_ = nullptr;
    uint64_t generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
};

struct EpochReport {
    double trainLoss = 0, validationLoss = 0, positionsPerSecond = 0;
};

class Trainer {
public:
    // Continues from state (a fresh one: makeNetwork and empty moments, epoch 0).
    Trainer(const TrainOptions& opt, Checkpoint& state);

    // One pass over data[0, trainCount) in batches, shuffled first with the run's seed and
    // the epoch, then the loss over the rest of data (the validation positions).
    EpochReport epoch(std::vector<Sample>& data, size_t trainCount);

    // Mean loss over data[begin, end), no training.
    double loss(const std::vector<Sample>& data, size_t begin, size_t end);

private:
    struct ThreadState {
        std::vector<float> grad, acc, delta;
        double loss = 0;
    };
    void gradients(ThreadState& t, const Sample* s, size_t n, float lambda);
    void update(int thread, size_t count, float lr);
    void boundOutputSums();

    TrainOptions opt_;
    Checkpoint& state_;
    Pool pool_;
    std::vector<ThreadState> threads_;
};

// The schedules at a share of the run done (0 to 1).
float learningRate(const Schedule& s, double progress);
float resultWeight(const Schedule& s, double progress);

// Orders data for the epoch as the run would have (the epoch's shuffle of the training part).
void shuffleForEpoch(std::vector<Sample>& data, size_t trainCount, uint64_t seed, uint32_t epoch);

// The epochs after state.epoch up to opt.epochs, a line each to log; checkpoints and network
// files as opt says. False if a checkpoint could not be written.
bool trainRun(const TrainOptions& opt, std::vector<Sample>& data, size_t trainCount, Checkpoint& state,
              std::ostream& log);
