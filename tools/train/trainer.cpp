/*
 * Trains the network in state by mini-batch gradient descent on a thread pool that lasts as long
 * as the trainer. trainRun loops over epochs; an epoch shuffles the training part, then for each
 * batch runs gradients on the pool, advances the step count, runs update on the pool and ends with
 * boundOutputSums on the calling thread. Pool::run returns after the workers finish, and that
 * barrier lets the phases share parameters and gradient buffers without locks. Progress lives in
 * the Checkpoint, so a run can stop and resume at an epoch boundary.
 */
#include "trainer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dataset.h"

// Index 0 is left for the thread that calls run, so 4 threads start 3 workers, and 1 starts none
// and runs jobs entirely in the caller.
Pool::Pool(int threads) {
    for (int i = 1; i < threads; i++) workers_.emplace_back(&Pool::work, this, i);
}

Pool::~Pool() {
    {
        // Setting the flag under the lock means a worker between testing its condition and going
        // to sleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (auto& t : workers_) t.join();
}

// Blocks until all workers are done, which is why keeping a bare pointer to the caller's job is
// enough. Calls must not overlap or come from inside a job, since there is one job slot and one
// pending count.
void Pool::run(const std::function<void(int)>& job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        pending_ = int(workers_.size());
        generation_++;
    }
    start_.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
    job_ = nullptr;
}

void Pool::work(int index) {
    // Generations start at 0 and the first job is number 1, so a worker that reaches its wait late
    // still sees that job. It cannot skip a later one, because run holds the next job back until
    // this worker has counted down.
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            job = job_;
        }
        (*job)(index);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--pending_ == 0) done_.notify_one();
    }
}

// Needs at least one thread, since the caller works on threads_[0] and batches are divided by the
// thread count.
Trainer::Trainer(const TrainOptions& opt, Checkpoint& state) : opt_(opt), state_(state), pool_(opt.threads) {
    const size_t size = state_.net.size();
    // resize keeps the moments of a resumed run and adds zeros for a fresh one; assign would wipe
    // them.
    state_.m.resize(size, 0.0f);
    state_.v.resize(size, 0.0f);
    threads_.resize(opt.threads);
    for (auto& t : threads_) {
        // Gradients are added up, never overwritten, so buffers must be zero before a batch: here
        // for the first, and in update for later ones.
        t.grad.assign(size, 0.0f);
        t.acc.assign(2 * size_t(state_.net.hidden), 0.0f);
        t.delta.assign(2 * size_t(state_.net.hidden), 0.0f);
    }
}

// The forward pass of n positions and, when t.grad is to be filled (learning), the backward
// pass into t.grad. The loops over the hidden units are plain so that they vectorise.
void Trainer::gradients(ThreadState& t, const Sample* s, size_t n, float lambda) {
    const Network& net = state_.net;
    const int hn = net.hidden;
    const float* __restrict weights = net.params.data();
    const float* __restrict bias = weights + net.biases();
    const float* __restrict outWeights = weights + net.outputWeights();
    const float* __restrict outBiases = weights + net.outputBias();
    // An empty gradient buffer selects evaluation only, which is how loss() uses this method.
    const bool learn = !t.grad.empty();
    float* __restrict grad = learn ? t.grad.data() : nullptr;
    float* __restrict gBias = learn ? grad + net.biases() : nullptr;
    float* __restrict gOutWeights = learn ? grad + net.outputWeights() : nullptr;
    float* __restrict acc = t.acc.data();
    float* __restrict delta = t.delta.data();
    uint16_t feats[2][MAX_ACTIVE];
    double loss = 0;
    float gOutB[NET_OUTPUT_BUCKETS] = {};
    for (size_t j = 0; j < n; j++) {
        const int count = sampleFeatures(s[j], feats[0], feats[1], net.mirrored);
        const int bucket = net.bucketOf(count);
        const float* __restrict outW = outWeights + size_t(bucket) * 2 * hn;
        // Eight separate partial sums let the compiler use vector additions without reordering a
        // float sum. The inner loop reads whole groups of 8, so hidden must be a multiple of 8.
        float lanes[8] = {};
        for (int v = 0; v < 2; v++) {
            float* __restrict a = acc + v * hn;
            // Each view's accumulator is rebuilt from the bias plus the rows of its active
            // features. View 0 fills the first hn entries of acc and view 1 the second.
            std::memcpy(a, bias, sizeof(float) * hn);
            for (int k = 0; k < count; k++) {
                const float* __restrict row = weights + size_t(feats[v][k]) * hn;
                for (int i = 0; i < hn; i++) a[i] += row[i];
            }
            const float* __restrict w = outW + v * hn;
            for (int i = 0; i < hn; i += 8)
                for (int l = 0; l < 8; l++) {
                    const float h = std::clamp(a[i + l], 0.0f, 1.0f);
                    lanes[l] += h * h * w[i + l];
                }
        }
        float out = outBiases[bucket];
        for (float l : lanes) out += l;
        const float p = sigmoidf(out), err = p - sampleLabel(s[j], lambda);
        loss += double(err) * err;
        if (!learn) continue;
        // Derivative of the squared error with respect to out, through the sigmoid. With p = 0.75
        // and a label of 0.25, err is 0.5, the loss 0.25 and g = 2 * 0.5 * 0.75 * 0.25 = 0.1875.
        const float g = 2.0f * err * p * (1.0f - p);
        gOutB[bucket] += g;
        float* __restrict gOut = gOutWeights + size_t(bucket) * 2 * hn;
        for (int i = 0; i < 2 * hn; i++) {
            const float a = acc[i], h = std::clamp(a, 0.0f, 1.0f);
            gOut[i] += g * h * h;
            // The squared clamp has slope 2a strictly between 0 and 1 and none outside, so a unit
            // at either limit passes nothing back to its feature rows and bias for this position.
            delta[i] = (a > 0.0f && a < 1.0f) ? 2.0f * a * g * outW[i] : 0.0f;
        }
        // Both views share one bias vector and one feature table, so their deltas add up in the
        // same gradient entries.
        for (int i = 0; i < hn; i++) gBias[i] += delta[i] + delta[hn + i];
        for (int v = 0; v < 2; v++) {
            const float* __restrict d = delta + v * hn;
            for (int k = 0; k < count; k++) {
                float* __restrict row = grad + size_t(feats[v][k]) * hn;
                for (int i = 0; i < hn; i++) row[i] += d[i];
            }
        }
    }
    if (learn)
        for (int b = 0; b < net.buckets; b++) grad[net.outputBias() + b] += gOutB[b];
    t.loss += loss;
}

// Sums the threads' gradients over this thread's slice of the parameters (clearing them for
// the next batch), then AdamW and the clipping that keeps the quantised network in range.
void Trainer::update(int thread, size_t count, float lr) {
    Network& net = state_.net;
    const size_t size = net.size(), per = (size / threads_.size() + 15) & ~size_t(15);
    const size_t lo = std::min(size, per * thread), hi = std::min(size, lo + per);
    const uint64_t step = state_.step;
    const float b1 = 0.9f, b2 = 0.999f, eps = 1e-8f, scale = 1.0f / float(count);
    // Undo the pull of the zero-initialised moments. At step 1, c1 is 10 and c2 is 1000, turning
    // 0.1g and 0.001g² back into g and g², so the first move is about lr whatever the gradient's
    // size. Step 0 would divide by zero, hence the increment before update.
    const float c1 = float(1.0 / (1.0 - std::pow(0.9, double(step)))),
                c2 = float(1.0 / (1.0 - std::pow(0.999, double(step))));
    const float decay = float(opt_.weightDecay);
    float* __restrict p = net.params.data();
    float* __restrict m = state_.m.data();
    float* __restrict v = state_.v.data();
    const struct {
        size_t begin, end;
        float clip;
    } regions[] = {
        {0, net.outputWeights(), FEATURE_CLIP},
        {net.outputWeights(), net.outputBias(), OUTPUT_CLIP},
        {net.outputBias(), size, OUTPUT_BIAS_CLIP},
    };
    for (const auto& r : regions) {
        // Where the slice misses a region, b is not below e and the loop does nothing.
        const size_t b = std::max(lo, r.begin), e = std::min(hi, r.end);
        for (size_t i = b; i < e; i++) {
            float g = 0;
            for (auto& t : threads_) {
                g += t.grad[i];
                t.grad[i] = 0.0f;
            }
            // The buffers hold sums over positions; dividing by the batch's real count keeps a
            // short last batch on the same scale.
            g *= scale;
            m[i] = b1 * m[i] + (1 - b1) * g;
            v[i] = b2 * v[i] + (1 - b2) * g * g;
            const float x = p[i] - lr * (m[i] * c1 / (std::sqrt(v[i] * c2) + eps) + decay * p[i]);
            p[i] = std::clamp(x, -r.clip, r.clip);
        }
    }
}

// The output sum's bound (netBoundsFit): a bucket's quantised terms of one sign may sum to no
// more than int32 allows. A step that breaks it scales that sign's weights of the bucket down,
// leaving room for rounding, so that every network of the run can be written.
void Trainer::boundOutputSums() {
    Network& net = state_.net;
    const size_t width = 2 * size_t(net.hidden);
    // An activation is at most 1, or QA quantised, and enters squared, hence QA * QA. Rounding can
    // add up to 0.5 to each of the width weights, which the second term reserves.
    const double limit = double(INT32_MAX) / (double(QA) * QA) - 0.5 * double(width);
    for (int b = 0; b < net.buckets; b++) {
        float* w = net.params.data() + net.outputWeights() + b * width;
        double sums[2] = {0, 0};  // of the positive, the negative weights, quantised
        for (size_t i = 0; i < width; i++) sums[w[i] < 0] += std::fabs(double(w[i])) * QB;
        for (int sign = 0; sign < 2; sign++) {
            if (sums[sign] <= limit) continue;
            // A sum at twice the limit gives a factor just under 0.5; the small extra shrink
            // absorbs float rounding in the products.
            const float factor = float(limit / sums[sign] * (1 - 1e-6));
            for (size_t i = 0; i < width; i++)
                if ((w[i] < 0) == bool(sign)) w[i] *= factor;
        }
    }
}

// Cosine falls from lr to lr * lrEndFactor: with 0.001 and 0.1, halfway gives 0.00055. Otherwise
// the rate is lr until dropAt and a tenth of it from there on.
float learningRate(const Schedule& s, double progress) {
    if (s.cosine) {
        const double low = s.lr * s.lrEndFactor;
        return float(low + 0.5 * (s.lr - low) * (1 + std::cos(3.14159265358979323846 * progress)));
    }
    return float(progress >= s.dropAt ? s.lr / 10 : s.lr);
}

// Linear between the two ends: from 0.2 to 0.6, a quarter of the way gives 0.3.
float resultWeight(const Schedule& s, double progress) {
    return float(s.lambdaStart + (s.lambdaEnd - s.lambdaStart) * std::clamp(progress, 0.0, 1.0));
}

EpochReport Trainer::epoch(std::vector<Sample>& data, size_t trainCount) {
    EpochReport report;
    const uint32_t e = state_.epoch;
    // Shuffles are numbered from 1, matching the replay in trainRun; changing one without the
    // other would break resuming.
    shuffleForEpoch(data, trainCount, state_.seed, e + 1);
    const auto start = std::chrono::steady_clock::now();
    const int threadCount = int(threads_.size());
    for (auto& t : threads_) t.loss = 0;
    // Rounds up, so 100000 positions in batches of 16384 make 7 batches, the last of 1696.
    const size_t batches = (trainCount + opt_.batch - 1) / opt_.batch;
    for (size_t b = 0; b < batches; b++) {
        const size_t first = b * opt_.batch, n = std::min<size_t>(opt_.batch, trainCount - first);
        const double progress = (e + double(b) / batches) / opt_.epochs;
        const float lambda = resultWeight(opt_.schedule, progress);
        pool_.run([&](int t) {
            // Neighbouring shares meet exactly, with no position lost or repeated: 10 positions
            // over 3 threads split into 0-3, 3-6 and 6-10.
            const size_t lo = first + n * t / threadCount, hi = first + n * (t + 1) / threadCount;
            gradients(threads_[t], data.data() + lo, hi - lo, lambda);
        });
        state_.step++;
        // The step schedule takes the epoch's start, so that its drop falls between epochs.
        const float lr = learningRate(opt_.schedule, opt_.schedule.cosine ? progress : double(e) / opt_.epochs);
        pool_.run([&](int t) { update(t, n, lr); });
        boundOutputSums();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double sum = 0;
    for (auto& t : threads_) sum += t.loss;
    // Each batch is measured before its own update, so this averages over a network that changed
    // during the epoch, unlike the validation loss.
    report.trainLoss = trainCount ? sum / double(trainCount) : 0;
    report.positionsPerSecond = seconds > 0 ? double(trainCount) / seconds : 0;
    // Advanced before loss() is called, because loss() takes its label weight from state_.epoch.
    state_.epoch = e + 1;
    report.validationLoss = loss(data, trainCount, data.size());
    return report;
}

double Trainer::loss(const std::vector<Sample>& data, size_t begin, size_t end) {
    if (end <= begin) return 0;
    const int threadCount = int(threads_.size());
    const size_t n = end - begin;
    // Against the label of where the run stands.
    const float lambda = resultWeight(opt_.schedule, double(state_.epoch) / opt_.epochs);
    std::vector<double> sums(threadCount);
    pool_.run([&](int t) {
        // Local states leave grad empty, so nothing is learned and the training buffers stay
        // untouched.
        ThreadState local;
        local.acc.assign(threads_[t].acc.size(), 0.0f);
        local.delta.assign(threads_[t].delta.size(), 0.0f);
        const size_t lo = begin + n * t / threadCount, hi = begin + n * (t + 1) / threadCount;
        gradients(local, data.data() + lo, hi - lo, lambda);
        sums[t] = local.loss;
    });
    double sum = 0;
    for (double s : sums) sum += s;
    return sum / double(n);
}

// Reorders data in place, so the result depends on all earlier shuffles as well as this one.
// Resuming therefore needs the same starting order and trainCount.
void shuffleForEpoch(std::vector<Sample>& data, size_t trainCount, uint64_t seed, uint32_t epoch) {
    shuffleSamples(data, 0, trainCount, seed * 0x2545F4914F6CDD1Dull + epoch);
}

// Positions over which the output bias correction of a network file is measured.
constexpr size_t BIAS_CORRECTION_POSITIONS = 100000;

bool trainRun(const TrainOptions& opt, std::vector<Sample>& data, size_t trainCount, Checkpoint& state,
              std::ostream& log) {
    // A resumed run puts the data in the order its last epoch left it.
    for (uint32_t e = 1; e <= state.epoch; e++) shuffleForEpoch(data, trainCount, state.seed, e);
    state.trainCount = trainCount;
    state.validationCount = data.size() - trainCount;
    state.schedule = opt.schedule;
    state.hasSchedule = true;
    Trainer trainer(opt, state);
    const auto start = std::chrono::steady_clock::now();
    // Does nothing if the checkpoint has already reached opt.epochs.
    while (int(state.epoch) < opt.epochs) {
        const EpochReport r = trainer.epoch(data, trainCount);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char validation[32] = "none";
        if (data.size() > trainCount) std::snprintf(validation, sizeof validation, "%.6f", r.validationLoss);
        char line[200];
        std::snprintf(line, sizeof line, "epoch %u  train %.6f  validation %s  %.3f M pos/s  %.1f s\n", state.epoch,
                      r.trainLoss, validation, r.positionsPerSecond / 1e6, elapsed);
        log << line << std::flush;
        // With 25 epochs and saveEvery 10, files appear after epochs 10, 20 and 25.
        if (opt.out.empty() || (int(state.epoch) % opt.saveEvery != 0 && int(state.epoch) != opt.epochs)) continue;
        const std::string base = opt.out + "-e" + std::to_string(state.epoch);
        std::string error;
        QuantNet q;
        // Quantising comes before the checkpoint is written so that the checkpoint carries the new
        // bias correction.
        const bool exportable = quantise(state.net, q, error);
        if (exportable) {
            // Measured on held-out positions (training ones if none are held out).
            const size_t from = data.size() > trainCount ? trainCount : 0;
            const size_t n = std::min<size_t>(data.size() - from, BIAS_CORRECTION_POSITIONS);
            state.biasCorrection = float(outputBiasCorrection(state.net, q, data.data() + from, n));
        }
        // A failed checkpoint ends the run, while a failed network file is only logged.
        if (!writeCheckpoint(base + ".ckpt", state, error)) {
            log << error << "\n";
            return false;
        }
        // A network the engine could overflow on is refused; the run goes on from its checkpoint.
        if (exportable && writeNetFile(base + ".nnue", state.net, error, state.biasCorrection)) {
            char note[64];
            std::snprintf(note, sizeof note, " (output bias moved by %.1f cp)", state.biasCorrection);
            log << "wrote " << base << ".ckpt and " << base << ".nnue" << note << "\n";
        } else {
            log << "wrote " << base << ".ckpt; " << base << ".nnue not written: " << error << "\n";
        }
    }
    return true;
}
