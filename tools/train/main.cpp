// zandorth-train: trains the evaluation network from training records and writes the network
// file the engine loads. A program of its own: it shares the record and network file formats
// with the engine, nothing else.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "dataset.h"
#include "eval/netfile.h"
#include "network.h"
#include "trainer.h"

namespace {

const char* const DEFAULT_OUT = "runs/net";

// The defaults quoted here are plain text. Those of --min-ply and --max-score are set in
// LoadOptions and that of --validation in trainCommand, so a change there needs the same change
// here.
const char* USAGE =
    "Usage:\n"
    "  zandorth-train train [OPTION]... FILE...   train on the records of FILE...\n"
    "  zandorth-train eval NET [FEN]...           evaluate FENs (or FEN lines from standard input)\n"
    "  zandorth-train synth OUT COUNT [--seed S]  write COUNT synthetic records to OUT\n"
    "  zandorth-train --help\n"
    "\n"
    "train: FILE... are training record files (as datagen writes them). Every --save-every epochs and\n"
    "after the last, OUT-eE.ckpt (the float state, for --resume) and OUT-eE.nnue (the network file)\n"
    "are written; a network the engine could overflow on is refused with a message.\n"
    "  --out PREFIX        prefix of the files written (default runs/net, runs/ made if missing)\n"
    "  --hidden N          hidden units, a multiple of 8 from 8 to 2048 (default 256)\n"
    "  --net-version V     network file version: 2 (inputs mirrored by the king's half, 8 output\n"
    "                      buckets by material) or 1 (neither) (default 2)\n"
    "  --epochs E          epochs in all, resumed ones included (default 40)\n"
    "  --batch B           positions a batch (default 16384)\n"
    "  --lr X              learning rate (default 0.001)\n"
    "  --schedule S        step: lr / 10 after --drop-at of the epochs; cosine: from lr down to\n"
    "                      lr * --lr-end-factor at the end of the run (default step)\n"
    "  --drop-at X         share of the epochs before the drop (default 0.75)\n"
    "  --lr-end-factor X   the cosine schedule's last rate over its first (default 0.00243, 0.3^5)\n"
    "  --weight-decay X    AdamW's decoupled weight decay (default 0.01)\n"
    "  --lambda X          weight of the game's result in the label (default 0.1): the same as\n"
    "                      --lambda-start X --lambda-end X\n"
    "  --lambda-start X    the result's weight at the start of the run, rising or falling linearly\n"
    "  --lambda-end X      to this at its end (default both 0.1)\n"
    "  --threads T         threads (default 1)\n"
    "  --save-every K      epochs between checkpoints (default 10)\n"
    "  --seed S            orders the data and draws the first weights (default 1)\n"
    "  --validation X      held-out positions: a share below 1 or a count (default 0.01)\n"
    "  --min-ply N         skip positions before game ply N (default 16)\n"
    "  --max-score S       skip positions with |score| >= S (default 10000)\n"
    "  --keep-check        keep positions with the side to move in check\n"
    "  --keep-noisy        keep positions whose best move is a capture or a promotion\n"
    "  --memory MIB        memory for positions (default half the machine's); files that hold\n"
    "                      more records are read in 1 MiB chunks spread evenly over them\n"
    "  --resume CKPT       continue the run saved in CKPT (with the same files, seed, threads and\n"
    "                      --epochs it goes on exactly as the run would have); its learning rate\n"
    "                      and result weight schedules go on unless given again\n"
    "\n"
    "eval: NET is a checkpoint (prints the float net's and its quantised twin's centipawns) or a\n"
    "network file (prints its integer evaluation, within +-10000 as the engine clamps it); side to\n"
    "move's view.\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n";

// Returns the exit status for bad arguments, so that a caller can report and leave in one return
// statement.
int badArgs(const std::string& message) {
    std::cerr << "zandorth-train: " << message << "\nTry 'zandorth-train --help'.\n";
    return 2;
}

// Takes the whole string or nothing: from_chars accepts no leading space or plus sign and reports
// overflow in ec, and p == end turns away trailing text, so "12x", " 12" and an empty string all
// fail. out may already hold a number that is out of range when this returns false, so the result
// has to be tested before out is used.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && out >= lo && out <= hi;
}

bool parseReal(const std::string& s, double lo, double hi, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // from_chars also reads "inf" and "nan"; isfinite turns them away whatever the bounds are.
    return ec == std::errc() && p == end && std::isfinite(out) && out >= lo && out <= hi;
}

// FEN lines are short: a longer line is no FEN, and an endless one (/dev/zero) must not
// take all memory.
constexpr size_t MAX_LINE = 4096;

// The next line without its newline; false at the end of input or when the line is longer
// than MAX_LINE (tooLong then set).
bool readLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    // c is an int so that a byte of 255 is not taken for the end of input.
    for (int c; (c = in.get()) != EOF;) {
        if (c == '\n') return true;
        // The newline is tested first, so a line of exactly 4096 characters still passes and only
        // a further character sets tooLong.
        if (line.size() >= MAX_LINE) {
            tooLong = true;
            return false;
        }
        line.push_back(char(c));
    }
    // A last line without a newline still counts. The call after it finds nothing more and returns
    // false, which ends the caller's loop.
    return !line.empty();
}

// A checkpoint gives the float network and, when it can be quantised, the integer one as well; a
// network file gives the integer one alone. evaluate prints whichever of the two are there, for
// the FENs of the command line or else of standard input.
int evalCommand(const std::vector<std::string>& args) {
    if (args.empty()) return badArgs("eval needs a network: eval NET [FEN]...");
    const std::string& path = args[0];
    Network net;
    QuantNet q;
    bool haveFloat = false, haveQuant = false;
    std::string error;
    if (isCheckpointFile(path)) {
        Checkpoint c;
        if (!readCheckpoint(path, c, error)) {
            std::cerr << "zandorth-train: " << error << "\n";
            return 1;
        }
        net = std::move(c.net);
        haveFloat = true;
        // Only c.net was moved from, so c.biasCorrection can still be read. A refusal is not an
        // error here: it is printed, and the float values still follow.
        haveQuant = quantise(net, q, error, c.biasCorrection);
        if (!haveQuant) std::cout << "the quantised network would be refused: " << error << "\n";
    } else {
        if (!readNetFile(path, q, error)) {
            std::cerr << "zandorth-train: " << error << "\n";
            return 1;
        }
        haveQuant = true;
    }
    int status = 0;
    // Captures by reference, so a bad FEN sets the exit status of the whole command while the FENs
    // after it are still evaluated.
    const auto evaluate = [&](const std::string& fen) {
        Sample s;
        if (!sampleFromFen(fen, s, error)) {
            std::cerr << "zandorth-train: bad FEN '" << fen << "': " << error << "\n";
            status = 2;
            return;
        }
        // Starts empty, so that nothing is printed in the float column for a network file. The
        // float value is shown unclamped, unlike the quantised one, so the two can differ widely
        // beyond the limit.
        char line[64] = "";
        if (haveFloat) std::snprintf(line, sizeof line, "float %.1f  ", networkOutput(net, s) * NET_SCALE);
        std::cout << line;
        if (haveQuant)
            std::cout << "quantised " << std::clamp(quantisedEval(q, s), -NET_EVAL_LIMIT, NET_EVAL_LIMIT) << "  ";
        std::cout << fen << "\n";
    };
    if (args.size() > 1) {
        // Index 0 is the network. Each further argument is one whole FEN, so a FEN has to be
        // quoted in the shell because of its spaces.
        for (size_t i = 1; i < args.size(); i++) evaluate(args[i]);
    } else {
        std::string line;
        bool tooLong = false;
        while (readLine(std::cin, line, tooLong))
            if (line.find_first_not_of(" \t\r") != std::string::npos) evaluate(line);
        // readLine stops in the middle of an overlong line, and what is left of it would be read
        // as a new line, so the command ends here instead of going on.
        if (tooLong) {
            std::cerr << "zandorth-train: a line of standard input is longer than " << MAX_LINE
                      << " characters, no FEN; stopped\n";
            status = 2;
        }
    }
    return status;
}

int synthCommand(const std::vector<std::string>& args) {
    long long count = 0, seed = 1;
    std::vector<std::string> plain;
    // --seed may stand before, between or after OUT and COUNT, whose own order is fixed. When it
    // is given twice the last one counts.
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "--seed") {
            if (i + 1 >= args.size() || !parseInt(args[i + 1], 0, INT64_MAX, seed))
                return badArgs("--seed needs a number");
            i++;
        } else {
            plain.push_back(args[i]);
        }
    }
    // The size is tested first, so plain[1] is read only when it exists.
    if (plain.size() != 2 || !parseInt(plain[1], 1, 1000000000, count))
        return badArgs("synth needs OUT and COUNT (1 to 1000000000)");
    if (!writeSyntheticRecords(plain[0], uint64_t(count), uint64_t(seed))) {
        std::cerr << "zandorth-train: " << plain[0] << ": cannot be written\n";
        return 1;
    }
    return 0;
}

// The order of the steps matters: options, output folder, checkpoint, file sizes, loading,
// shuffle, split, training. What can be refused cheaply comes before the loading, and the
// checkpoint comes before the shuffle because its seed replaces opt.seed, which orders the data.
int trainCommand(const std::vector<std::string>& args) {
    TrainOptions opt;
    opt.out = DEFAULT_OUT;
    LoadOptions load;
    uint64_t memory = 0;
    double validation = 0.01;
    std::string resume;
    // A value typed by the user can equal the default, so whether an option was given is kept
    // apart from its value.
    bool hiddenGiven = false, seedGiven = false, versionGiven = false;
    // The schedule's fields given on the command line, which a resumed run takes over the checkpoint's.
    Schedule given;
    bool lrGiven = false, cosineGiven = false, dropGiven = false, endGiven = false, lambdaStartGiven = false,
         lambdaEndGiven = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        // The two options without a value are handled before the test for a following argument, so
        // that either may stand last.
        if (a == "--keep-check") {
            load.keepInCheck = true;
            continue;
        }
        if (a == "--keep-noisy") {
            load.keepNoisyBest = true;
            continue;
        }
        // rfind from position 0 looks only at the start of the string. An argument with a single
        // dash is therefore a file name.
        if (a.rfind("--", 0) != 0) {
            files.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) return badArgs(a + " needs a value");
        // The next argument is taken as the value even if it begins with "--".
        const std::string& v = args[++i];
        long long n = 0;
        double x = 0;
        // The branches below store their value even when ok turns false; the test after the chain
        // returns before such a value is used.
        bool ok = true;
        if (a == "--out") {
            ok = !v.empty();
            opt.out = v;
        } else if (a == "--hidden") {
            ok = parseInt(v, MIN_HIDDEN, MAX_HIDDEN, n) && n % 8 == 0;
            opt.hidden = int(n);
            hiddenGiven = true;
        } else if (a == "--epochs") {
            ok = parseInt(v, 1, MAX_EPOCHS, n);
            opt.epochs = int(n);
        } else if (a == "--batch") {
            ok = parseInt(v, 1, 1 << 24, n);
            opt.batch = int(n);
        } else if (a == "--net-version") {
            // A range test is enough because the two versions are consecutive numbers.
            ok = parseInt(v, NET_VERSION_1, NET_VERSION_2, n);
            opt.version = uint32_t(n);
            versionGiven = true;
        } else if (a == "--lr") {
            ok = parseReal(v, 1e-9, 1.0, x);
            given.lr = x;
            lrGiven = true;
        } else if (a == "--schedule") {
            ok = v == "step" || v == "cosine";
            // A misspelt name also gives false here, the same as "step"; only ok tells the two
            // apart.
            given.cosine = v == "cosine";
            cosineGiven = true;
        } else if (a == "--drop-at") {
            ok = parseReal(v, 0.0, 1.0, x);
            given.dropAt = x;
            dropGiven = true;
        } else if (a == "--lr-end-factor") {
            ok = parseReal(v, 0.0, 1.0, x);
            given.lrEndFactor = x;
            endGiven = true;
        } else if (a == "--weight-decay") {
            ok = parseReal(v, 0.0, 1.0, x);
            opt.weightDecay = x;
        } else if (a == "--lambda" || a == "--lambda-start" || a == "--lambda-end") {
            ok = parseReal(v, 0.0, 1.0, x);
            // --lambda passes both tests and sets both ends, the other two options one end each.
            // Later options win: --lambda 0.3 --lambda-end 0 falls from 0.3 to 0.
            if (a != "--lambda-end") given.lambdaStart = x, lambdaStartGiven = true;
            if (a != "--lambda-start") given.lambdaEnd = x, lambdaEndGiven = true;
        } else if (a == "--threads") {
            ok = parseInt(v, 1, 256, n);
            opt.threads = int(n);
        } else if (a == "--save-every") {
            ok = parseInt(v, 1, 100000, n);
            opt.saveEvery = int(n);
        } else if (a == "--seed") {
            ok = parseInt(v, 0, INT64_MAX, n);
            opt.seed = uint64_t(n);
            seedGiven = true;
        } else if (a == "--validation") {
            // Below 1 the value is a share, from 1 up a count, which must be whole: 0.05 holds out
            // 5 percent, 5000 holds out 5000 positions, 1.5 is refused, and 1 means a single
            // position.
            ok = parseReal(v, 0.0, 1e12, validation) && (validation < 1 || validation == std::floor(validation));
        } else if (a == "--min-ply") {
            ok = parseInt(v, 0, 65535, n);
            load.minPly = int(n);
        } else if (a == "--max-score") {
            ok = parseInt(v, 1, 32768, n);
            load.maxScore = int(n);
        } else if (a == "--memory") {
            ok = parseInt(v, 1, 1 << 30, n);
            // MiB to bytes. The largest value, 2^30 MiB, gives 2^50 bytes and fits easily. 0 is
            // refused above, so memory == 0 can mean "not given" later on.
            memory = uint64_t(n) << 20;
        } else if (a == "--resume") {
            ok = !v.empty();
            resume = v;
        } else {
            return badArgs("unknown option " + a);
        }
        if (!ok) return badArgs("bad value '" + v + "' for " + a);
    }
    if (files.empty()) return badArgs("train needs at least one record file");
    // Said now rather than after the first epochs' work.
    const std::filesystem::path folder = std::filesystem::path(opt.out).parent_path();
    std::error_code ec;
    // Only the default prefix has its folder made; a mistyped folder of the user's own is refused
    // and not created. A failure here needs no test, since is_directory finds the folder missing
    // just below. A prefix without a folder has an empty parent path and passes.
    if (opt.out == DEFAULT_OUT) std::filesystem::create_directory(folder, ec);
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return badArgs("--out " + opt.out + ": the folder " + folder.string() + " does not exist");

    Checkpoint state;
    std::string error;
    if (!resume.empty()) {
        if (!readCheckpoint(resume, state, error)) {
            std::cerr << "zandorth-train: " << error << "\n";
            return 1;
        }
        // Hidden units, seed and version are fixed by the checkpoint. Repeating the same value is
        // allowed, so the first command line can be used again with --resume added.
        if (hiddenGiven && opt.hidden != state.net.hidden)
            return badArgs("--hidden " + std::to_string(opt.hidden) + " differs from the checkpoint's " +
                           std::to_string(state.net.hidden));
        if (seedGiven && opt.seed != state.seed) return badArgs("--seed differs from the checkpoint's");
        if (versionGiven && opt.version != state.net.version)
            return badArgs("--net-version " + std::to_string(opt.version) + " differs from the checkpoint's " +
                           std::to_string(state.net.version));
        opt.hidden = state.net.hidden;
        opt.seed = state.seed;
        opt.version = state.net.version;
        // A checkpoint without a schedule leaves the defaults in place. This has to come before
        // the fields given on the command line are laid over it: --resume with --lr 0.0001 changes
        // the rate and keeps the rest of the saved schedule.
        if (state.hasSchedule) opt.schedule = state.schedule;
    }
    if (lrGiven) opt.schedule.lr = given.lr;
    if (cosineGiven) opt.schedule.cosine = given.cosine;
    if (dropGiven) opt.schedule.dropAt = given.dropAt;
    if (endGiven) opt.schedule.lrEndFactor = given.lrEndFactor;
    if (lambdaStartGiven) opt.schedule.lambdaStart = given.lambdaStart;
    if (lambdaEndGiven) opt.schedule.lambdaEnd = given.lambdaEnd;

    std::vector<uint64_t> records;
    uint64_t total = 0;
    // All the sizes are needed before the first file is read, because each share depends on the
    // total. A missing file also ends the run here, before any loading.
    for (const auto& f : files) {
        uint64_t bytes = 0;
        if (!regularFileSize(f, bytes, error)) {
            std::cerr << "zandorth-train: " << error << "\n";
            return 1;
        }
        records.push_back(bytes / RECORD_BYTES);
        total += records.back();
    }
    if (!memory) memory = defaultSampleMemory();
    // At least 1, so that the budget is never empty. It counts records read and not positions
    // kept: filtered and damaged records use it up too, and data may end up smaller.
    const uint64_t budget = std::max<uint64_t>(1, memory / sizeof(Sample));
    const std::vector<uint64_t> shares = recordShares(records, budget);
    if (total > budget)
        std::cout << "the files hold " << total << " records, more than " << (memory >> 20)
                  << " MiB (--memory) holds: reading " << budget
                  << " of them, in 1 MiB chunks spread evenly over the files\n";
    std::vector<Sample> data;
    // The shares add up to no more than this, so the vector does not grow while loading; growing
    // would hold the old and the new block at once.
    data.reserve(std::min(total, budget));
    LoadStats stats;
    for (size_t i = 0; i < files.size(); i++)
        if (!loadRecordFile(files[i], load, data, stats, std::cerr, shares[i])) return 1;
    // Shuffled before the split, so that the positions on both sides of trainCount come from all
    // over the files. The same files, filters and seed give the same split again, which a resumed
    // run relies on.
    shuffleSamples(data, 0, data.size(), opt.seed);
    // A share is rounded to the nearest count: 0.01 of 1000 positions holds out 10. A count larger
    // than the data is cut to its size, which leaves nothing to train on and ends the run below.
    const size_t held = validation < 1 ? size_t(std::llround(validation * double(data.size())))
                                       : std::min(data.size(), size_t(validation));
    const size_t trainCount = data.size() - held;
    std::cout << stats.records << " records, " << stats.damaged << " damaged, " << stats.filtered
              << " filtered out";
    if (stats.truncatedBytes) std::cout << ", " << stats.truncatedBytes << " bytes of truncated records";
    std::cout << ": " << trainCount << " training and " << held << " validation positions\n";
    if (trainCount == 0) {
        std::cerr << "zandorth-train: no training positions\n";
        return 1;
    }
    if (resume.empty()) {
        state.net = makeNetwork(opt.hidden, opt.seed, opt.version);
        state.seed = opt.seed;
    } else {
        // Other files or filters change these counts. That is only noted, and training continues
        // on the new data.
        if (state.trainCount != trainCount || state.validationCount != held)
            std::cout << "note: the checkpoint was trained on " << state.trainCount << " and " << state.validationCount
                      << " positions; the run goes on with these\n";
        std::cout << "resuming after epoch " << state.epoch << "\n";
        // --epochs is the total from the first epoch on: a checkpoint of epoch 40 has 20 left with
        // --epochs 60 and none with --epochs 40, which counts as done and exits with 0.
        if (int(state.epoch) >= opt.epochs) {
            std::cout << "nothing to train: the checkpoint has all " << opt.epochs << " epochs (--epochs)\n";
            return 0;
        }
    }
    std::cout << "network (768 -> " << opt.hidden << ") x 2 -> "
              << (state.net.buckets > 1 ? std::to_string(state.net.buckets) + " buckets" : std::string("1"))
              << (state.net.mirrored ? ", mirrored" : "") << ", " << opt.epochs << " epochs, batch " << opt.batch
              << ", " << opt.threads << (opt.threads == 1 ? " thread" : " threads") << "\n";
    const Schedule& sc = opt.schedule;
    std::ostringstream schedule;
    schedule << "lr " << sc.lr;
    // With the default rate of 0.001 and factor of 0.00243 this prints "cosine to 2.43e-06".
    if (sc.cosine) schedule << ", cosine to " << sc.lr * sc.lrEndFactor;
    else schedule << ", tenfold lower from " << sc.dropAt << " of the run";
    schedule << ", lambda " << sc.lambdaStart << " to " << sc.lambdaEnd << "\n";
    std::cout << schedule.str();
    // state goes in holding either the new network or the checkpoint's, so that one call serves
    // both a first and a resumed run.
    return trainRun(opt, data, trainCount, state, std::cout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return badArgs("a command is needed: train, eval or synth");
    // Looked for among all the arguments before a command runs, so "train FILE --help" prints the
    // usage and trains nothing.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            return 0;
        }
    }
    const std::string command = args[0];
    // Each command then finds its own arguments from index 0.
    args.erase(args.begin());
    if (command == "help") {
        std::cout << USAGE;
        return 0;
    }
    if (command == "train") {
        // The positions are by far the largest allocation that an option controls. By the time the
        // handler runs, trainCommand's vectors have been released, so there is memory to print the
        // message.
        try {
            return trainCommand(args);
        } catch (const std::bad_alloc&) {
            std::cerr << "zandorth-train: out of memory: a smaller --memory reads fewer positions\n";
            return 1;
        }
    }
    if (command == "eval") return evalCommand(args);
    if (command == "synth") return synthCommand(args);
    return badArgs("unknown command " + command);
}
