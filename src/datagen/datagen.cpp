#include "datagen/datagen.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "datagen/records.h"
#include "eval/nnue.h"
#include "datagen/selfplay.h"
#include "search/tt.h"
#include "system/text.h"

#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// The search keeps its state in program-wide globals (the main thread, the table, the
// limits), so one process plays one game at a time. On POSIX, T games at once are T forked
// worker processes, each with a table of its own cleared at every game; a worker sends each
// finished game to the parent as one block through a pipe, and only the parent appends to
// the file, whole games only, so that a stop or a kill loses at most the games being
// played. On Windows there is no fork: the games are played in the process, one at a time.

namespace {

const char USAGE[] =
    "Usage: zandorth datagen OUT [--threads T] [--games G | --positions P] [--nodes K] [--seed S] [--book FILE]\n"
    "                    [--net FILE|embedded]\n"
    "  Appends self-play games to OUT as 32-byte training records. G and P count what OUT\n"
    "  holds in all, so the same command resumes a stopped run. A search aims at K nodes (an\n"
    "  iteration is not started when it would end further past K than the search stands short\n"
    "  of it) and stops at 8 K. Defaults: T 1, K 5000, S 0, no book, no end but a signal.\n"
    "  With --net both sides evaluate with that network (embedded: the built-in one) instead\n"
    "  of the designed evaluation.\n";

constexpr int WORKER_HASH_MB = 16;
constexpr int HARD_NODES_FACTOR = 8;
constexpr double PROGRESS_SECONDS = 10;

volatile std::sig_atomic_t stopRequested = 0;
extern "C" void requestStop(int) { stopRequested = 1; }

struct Job {
    const char* out = nullptr;
    int threads = 1;
    uint64_t games = 0;     // total wanted in the file, 0: no limit
    uint64_t positions = 0; // the same for positions
    uint64_t nodes = 5000;
    uint64_t seed = 0;
    const char* book = nullptr;
    const char* net = nullptr; // a network file, "embedded", or none: the designed evaluation
};

bool parseArguments(int argc, char** argv, Job& job) {
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        uint64_t v = 0;
        auto number = [&](uint64_t lo, uint64_t hi) {
            if (!hasValue || !parseUnsigned(argv[i + 1], v) || v < lo || v > hi) {
                std::fprintf(stderr, "datagen: %s needs a number from %llu to %llu\n", a, (unsigned long long)lo,
                             (unsigned long long)hi);
                return false;
            }
            i++;
            return true;
        };
        if (std::strcmp(a, "--threads") == 0) {
            if (!number(1, 256)) return false;
            job.threads = int(v);
        } else if (std::strcmp(a, "--games") == 0) {
            if (!number(1, uint64_t(1) << 40)) return false;
            job.games = v;
        } else if (std::strcmp(a, "--positions") == 0) {
            if (!number(1, uint64_t(1) << 44)) return false;
            job.positions = v;
        } else if (std::strcmp(a, "--nodes") == 0) {
            if (!number(1, 100000000)) return false;
            job.nodes = v;
        } else if (std::strcmp(a, "--seed") == 0) {
            if (!number(0, ~uint64_t(0))) return false;
            job.seed = v;
        } else if (std::strcmp(a, "--book") == 0) {
            if (!hasValue) {
                std::fprintf(stderr, "datagen: --book needs a file\n");
                return false;
            }
            job.book = argv[++i];
        } else if (std::strcmp(a, "--net") == 0) {
            if (!hasValue) {
                std::fprintf(stderr, "datagen: --net needs a file or embedded\n");
                return false;
            }
            job.net = argv[++i];
        } else if (a[0] == '-' && a[1] != 0) {
            std::fprintf(stderr, "datagen: unknown option %s\n", a);
            return false;
        } else if (job.out) {
            std::fprintf(stderr, "datagen: one output file only, not also %s\n", a);
            return false;
        } else {
            job.out = a;
        }
    }
    if (!job.out) {
        std::fprintf(stderr, "datagen: no output file\n");
        return false;
    }
    if (job.games && job.positions) {
        std::fprintf(stderr, "datagen: --games and --positions exclude each other\n");
        return false;
    }
    return true;
}

// The games among the records of a file: a game's records follow each other ply by ply
// with one result, so a new game starts wherever the ply does not go on by one or the
// result changes. (A game of a single record that meets a game starting one ply later with
// the same result is counted as one; both are too rare to matter for a count.)
bool countGames(const char* path, uint64_t& games) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    static uint8_t buf[RECORD_BYTES * 32768];
    games = 0;
    int lastPly = -2, lastResult = -1;
    size_t n;
    while ((n = std::fread(buf, RECORD_BYTES, sizeof buf / RECORD_BYTES, f)) > 0) {
        for (size_t i = 0; i < n; i++) {
            const uint8_t* b = buf + i * RECORD_BYTES;
            const int ply = b[28] | b[29] << 8, result = b[26];
            if (ply != lastPly + 1 || result != lastResult) games++;
            lastPly = ply;
            lastResult = result;
        }
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

struct Progress {
    const Job* job;
    uint64_t games0, positions0;   // in the file at the start
    uint64_t games = 0, positions = 0; // written by this run
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown = start;

    bool done() const {
        return (job->games && games0 + games >= job->games) || (job->positions && positions0 + positions >= job->positions);
    }
    void show(const char* what) {
        lastShown = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(lastShown - start).count();
        const double rate = s > 0 ? double(positions) / s : 0;
        char toGo[48] = "";
        double left = -1;
        if (job->positions && rate > 0) left = double(job->positions - std::min(job->positions, positions0 + positions)) / rate;
        if (job->games && games > 0) left = double(job->games - std::min(job->games, games0 + games)) * s / double(games);
        if (left >= 0) {
            const long long t = (long long)(left + 0.5);
            std::snprintf(toGo, sizeof toGo, ", %lld:%02lld:%02lld to go", t / 3600, t / 60 % 60, t % 60);
        }
        char inFile[64];
        if (job->games)
            std::snprintf(inFile, sizeof inFile, "%llu games, %llu positions", (unsigned long long)(games0 + games),
                          (unsigned long long)(positions0 + positions));
        else
            std::snprintf(inFile, sizeof inFile, "%llu positions", (unsigned long long)(positions0 + positions));
        std::fprintf(stderr, "datagen: %s%llu games, %llu positions (the file: %s), %.0f positions/s, %.0f s%s\n", what,
                     (unsigned long long)games, (unsigned long long)positions, inFile, rate, s, toGo);
    }
    bool due() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - lastShown).count() >= PROGRESS_SECONDS;
    }
};

// Appends a whole game; false on a write error (the file then ends in a part of a record
// at worst, which the next run cuts off).
bool appendGame(std::FILE* f, const uint8_t* bytes, size_t count) {
    return std::fwrite(bytes, RECORD_BYTES, count, f) == count && std::fflush(f) == 0;
}

#ifndef _WIN32

bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// False at the end of the pipe before n bytes.
bool readAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// A worker: games index, index + step, ... until the parent ends it or goes away. A block
// is the record count (4 bytes, little-endian) and the records; a count of 0xFFFFFFFF says
// that no opening could be found.
[[noreturn]] void workerLoop(const Job& job, const OpeningBook& book, uint64_t firstGame, uint64_t step, uint64_t mix,
                             int fd) {
    static TrainingRecord records[MAX_GAME_RECORDS];
    static uint8_t block[4 + MAX_GAME_RECORDS * RECORD_BYTES];
    SelfPlaySettings settings;
    settings.softNodes = job.nodes;
    settings.hardNodes = job.nodes * HARD_NODES_FACTOR;
    for (uint64_t g = firstGame;; g += step) {
        const int n = playSelfPlayGame(mixSeed(job.seed, mix, g), book, settings, records);
        const uint32_t count = n < 0 ? 0xFFFFFFFFu : uint32_t(n);
        for (int i = 0; i < 4; i++) block[i] = uint8_t(count >> (8 * i));
        for (int i = 0; i < n; i++) packRecord(records[i], block + 4 + size_t(i) * RECORD_BYTES);
        if (!writeAll(fd, block, 4 + size_t(n > 0 ? n : 0) * RECORD_BYTES) || n < 0) _exit(0);
    }
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
};

// Reads one block from w into bytes; false when the worker has ended (or sent a part only).
bool readBlock(Worker& w, std::vector<uint8_t>& bytes, uint32_t& count) {
    uint8_t head[4];
    if (!readAll(w.fd, head, 4)) return false;
    count = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    if (count == 0xFFFFFFFFu) {
        std::fprintf(stderr, "datagen: a worker found no balanced opening and stopped\n");
        return false;
    }
    if (count > uint32_t(MAX_GAME_RECORDS)) return false;
    bytes.resize(size_t(count) * RECORD_BYTES);
    return readAll(w.fd, bytes.data(), bytes.size());
}

void closeWorker(Worker& w) {
    if (w.fd >= 0) ::close(w.fd);
    w.fd = -1;
}

// Takes a game from a worker into the file unless the job is done; false on a write error.
bool takeGame(std::FILE* f, Progress& progress, const std::vector<uint8_t>& bytes, uint32_t count) {
    if (progress.done() || count == 0) return true;
    if (!appendGame(f, bytes.data(), count)) return false;
    progress.games++;
    progress.positions += count;
    return true;
}

int runWorkers(const Job& job, const OpeningBook& book, std::FILE* f, Progress& progress) {
    std::vector<Worker> workers(size_t(job.threads));
    const uint64_t mix = progress.positions0;
    for (int i = 0; i < job.threads; i++) {
        int fds[2];
        if (::pipe(fds) != 0) {
            std::fprintf(stderr, "datagen: no pipe for worker %d\n", i + 1);
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            for (int k = 0; k < i; k++) closeWorker(workers[size_t(k)]);
            workerLoop(job, book, uint64_t(i), uint64_t(job.threads), mix, fds[1]);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            std::fprintf(stderr, "datagen: cannot start worker %d\n", i + 1);
            break;
        }
        workers[size_t(i)].pid = pid;
        workers[size_t(i)].fd = fds[0];
    }
    struct sigaction sa {};
    sa.sa_handler = requestStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    int status = 0;
    std::vector<uint8_t> bytes;
    std::vector<pollfd> fds;
    while (!stopRequested && !progress.done() && status == 0) {
        fds.clear();
        for (const Worker& w : workers)
            if (w.fd >= 0) fds.push_back(pollfd{w.fd, POLLIN, 0});
        if (fds.empty()) {
            std::fprintf(stderr, "datagen: no worker left\n");
            status = 1;
            break;
        }
        const int r = ::poll(fds.data(), nfds_t(fds.size()), 1000);
        if (r < 0 && errno != EINTR) {
            status = 1;
            break;
        }
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            for (Worker& w : workers) {
                if (w.fd != p.fd) continue;
                uint32_t count;
                if (!readBlock(w, bytes, count)) closeWorker(w);
                else if (!takeGame(f, progress, bytes, count)) status = 1;
            }
        }
        if (progress.due()) progress.show("");
    }
    if (status == 1 && !stopRequested) std::fprintf(stderr, "datagen: cannot write %s\n", job.out);

    // The workers end; whole games already in the pipes are kept.
    for (Worker& w : workers)
        if (w.pid > 0) ::kill(w.pid, SIGTERM);
    for (Worker& w : workers) {
        uint32_t count;
        while (w.fd >= 0 && readBlock(w, bytes, count))
            if (status == 0 && !takeGame(f, progress, bytes, count)) status = 1;
        closeWorker(w);
        if (w.pid > 0) ::waitpid(w.pid, nullptr, 0);
    }
    return status;
}

#else

int runInProcess(const Job& job, const OpeningBook& book, std::FILE* f, Progress& progress) {
    if (job.threads > 1) std::fprintf(stderr, "datagen: this build plays one game at a time (--threads 1)\n");
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    static TrainingRecord records[MAX_GAME_RECORDS];
    static uint8_t bytes[MAX_GAME_RECORDS * RECORD_BYTES];
    SelfPlaySettings settings;
    settings.softNodes = job.nodes;
    settings.hardNodes = job.nodes * HARD_NODES_FACTOR;
    for (uint64_t g = 0; !stopRequested && !progress.done(); g++) {
        const int n = playSelfPlayGame(mixSeed(job.seed, progress.positions0, g), book, settings, records);
        if (n < 0) {
            std::fprintf(stderr, "datagen: no balanced opening found\n");
            return 1;
        }
        for (int i = 0; i < n; i++) packRecord(records[i], bytes + size_t(i) * RECORD_BYTES);
        if (n > 0 && !appendGame(f, bytes, size_t(n))) {
            std::fprintf(stderr, "datagen: cannot write %s\n", job.out);
            return 1;
        }
        progress.games += n > 0;
        progress.positions += uint64_t(n);
        if (progress.due()) progress.show("");
    }
    return 0;
}

#endif

} // namespace

int runDatagen(int argc, char** argv) {
    Job job;
    if (!parseArguments(argc, argv, job)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (job.net) {
        // Set before the workers fork, so that every game (and the openings' check) uses it.
        char reason[256];
        const bool loaded = std::strcmp(job.net, "embedded") == 0 ? loadEmbeddedNetwork(reason, sizeof reason)
                                                                  : loadNetworkFile(job.net, reason, sizeof reason);
        if (!loaded) {
            std::fprintf(stderr, "datagen: the network %s is refused: %s\n", job.net, reason);
            return 1;
        }
        nnueEnabled = true;
    }
    OpeningBook book;
    if (job.book && (!loadOpeningBook(job.book, book) || book.fens.empty())) {
        std::fprintf(stderr, "datagen: the book %s cannot be read or holds no usable position\n", job.book);
        return 1;
    }

    // The file: created when missing, cut back to its last whole record.
    std::FILE* f = std::fopen(job.out, "ab");
    if (!f) {
        std::fprintf(stderr, "datagen: cannot open %s\n", job.out);
        return 1;
    }
    std::fclose(f);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(job.out, error);
    if (error) {
        std::fprintf(stderr, "datagen: cannot read the size of %s\n", job.out);
        return 1;
    }
    if (size % RECORD_BYTES != 0) {
        std::filesystem::resize_file(job.out, size - size % RECORD_BYTES, error);
        if (error) {
            std::fprintf(stderr, "datagen: cannot cut %s back to its last whole record\n", job.out);
            return 1;
        }
        std::fprintf(stderr, "datagen: %s ended in a part of a record: %llu bytes cut off\n", job.out,
                     (unsigned long long)(size % RECORD_BYTES));
    }
    Progress progress;
    progress.job = &job;
    progress.positions0 = uint64_t(size / RECORD_BYTES);
    progress.games0 = 0;
    if (job.games && !countGames(job.out, progress.games0)) {
        std::fprintf(stderr, "datagen: cannot read %s\n", job.out);
        return 1;
    }
    if (progress.done()) {
        progress.show("nothing to do: ");
        return 0;
    }
    f = std::fopen(job.out, "ab");
    if (!f) {
        std::fprintf(stderr, "datagen: cannot open %s\n", job.out);
        return 1;
    }
    if (!resizeHashTable(WORKER_HASH_MB)) {
        std::fprintf(stderr, "datagen: no memory for the table\n");
        std::fclose(f);
        return 1;
    }
    std::fprintf(stderr, "datagen: %s holds %llu positions; %d games at once, %llu nodes a move, seed %llu\n", job.out,
                 (unsigned long long)progress.positions0, job.threads, (unsigned long long)job.nodes,
                 (unsigned long long)job.seed);
#ifndef _WIN32
    int status = runWorkers(job, book, f, progress);
#else
    int status = runInProcess(job, book, f, progress);
#endif
    if (std::fclose(f) != 0) status = 1;
    progress.show(stopRequested ? "stopped: " : "done: ");
    return status;
}
