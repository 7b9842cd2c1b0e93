#include "datagen/datagen.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datagen/records.h"
#include "eval/nnue.h"
#include "datagen/selfplay.h"
#include "search/tt.h"
#include "system/files.h"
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

// How a run ended: the job done or stopped, a write that failed, or no game left to come.
enum RunEnd { RUN_DONE, RUN_WRITE_FAILED, RUN_NO_WORKERS };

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

// Reads the whole records of the file: every one must read as a record (check byte and
// fields), or the file is not a record file and must be left alone; badAt is then the
// offset of the first that does not. Counts the games on the way: a game's records follow
// each other ply by ply with one result, so a new game starts wherever the ply does not go
// on by one or the result changes. (A game of a single record that meets a game starting
// one ply later with the same result is counted as one; both are too rare to matter for a
// count.) Returns 0 or an errno value.
int examineRecords(const HeldFile& f, uint64_t records, uint64_t& games, uint64_t& badAt) {
    static uint8_t buf[RECORD_BYTES * 32768];
    games = 0;
    badAt = ~uint64_t(0);
    int lastPly = -2, lastResult = -1;
    for (uint64_t at = 0; at < records;) {
        const size_t want = size_t(std::min<uint64_t>(records - at, sizeof buf / RECORD_BYTES)) * RECORD_BYTES;
        size_t got;
        if (const int error = heldRead(f, at * RECORD_BYTES, buf, want, got)) return error;
        if (got < want) return EIO; // shorter than a moment ago: not ours to append to
        for (size_t i = 0; i < got / RECORD_BYTES; i++, at++) {
            const uint8_t* b = buf + i * RECORD_BYTES;
            TrainingRecord r;
            if (!unpackRecord(b, r)) {
                badAt = at * RECORD_BYTES;
                return 0;
            }
            if (r.ply != lastPly + 1 || r.result != lastResult) games++;
            lastPly = r.ply;
            lastResult = r.result;
        }
    }
    return 0;
}

struct Progress {
    const Job* job;
    uint64_t games0, positions0;   // in the file at the start
    uint64_t games = 0, positions = 0; // written by this run
    int writeError = 0;            // why the last append failed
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

// Appends a whole game; false on a write error, after which the file is cut back to its
// last whole game (a full disk must not leave a part of a game behind).
bool appendGame(const HeldFile& f, Progress& progress, const uint8_t* bytes, size_t count) {
    const uint64_t length = (progress.positions0 + progress.positions) * RECORD_BYTES;
    progress.writeError = heldAppend(f, bytes, count * RECORD_BYTES);
    if (progress.writeError == 0) {
        progress.games++;
        progress.positions += count;
        return true;
    }
    if (heldCut(f, length) != 0)
        std::fprintf(stderr, "datagen: cannot cut %s back to its last whole game (%llu bytes)\n", progress.job->out,
                     (unsigned long long)length);
    return false;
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

enum BlockKind { BLOCK_GAME, BLOCK_NO_OPENING, BLOCK_END, BLOCK_BROKEN };

// Reads one block from w into bytes. BLOCK_END: the pipe ended where a block would start,
// as it does when the worker has ended; BLOCK_BROKEN: it ended inside one, or the count
// makes no sense.
BlockKind readBlock(Worker& w, std::vector<uint8_t>& bytes, uint32_t& count) {
    uint8_t head[4];
    if (!readAll(w.fd, head, 4)) return BLOCK_END;
    count = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    if (count == 0xFFFFFFFFu) return BLOCK_NO_OPENING;
    if (count > uint32_t(MAX_GAME_RECORDS)) return BLOCK_BROKEN;
    bytes.resize(size_t(count) * RECORD_BYTES);
    return readAll(w.fd, bytes.data(), bytes.size()) ? BLOCK_GAME : BLOCK_BROKEN;
}

void closeWorker(Worker& w) {
    if (w.fd >= 0) ::close(w.fd);
    w.fd = -1;
}

// Waits for a worker whose pipe has ended and says how it ended: its pipe ends only with
// it, so the wait is short (one that sent nonsense is ended first).
void reapWorker(Worker& w, int number, BlockKind kind, int total, int left) {
    closeWorker(w);
    if (kind == BLOCK_BROKEN) ::kill(w.pid, SIGKILL);
    int st = 0;
    const bool waited = ::waitpid(w.pid, &st, 0) == w.pid;
    w.pid = -1;
    char how[128];
    if (kind == BLOCK_NO_OPENING)
        std::snprintf(how, sizeof how, "found no balanced opening and stopped");
    else if (waited && WIFSIGNALED(st) && kind == BLOCK_END)
        std::snprintf(how, sizeof how, "was killed by signal %d (%s)", WTERMSIG(st), strsignal(WTERMSIG(st)));
    else if (waited && WIFEXITED(st) && kind == BLOCK_END)
        std::snprintf(how, sizeof how, "ended with exit status %d", WEXITSTATUS(st));
    else
        std::snprintf(how, sizeof how, "sent a broken game and was ended");
    std::fprintf(stderr, "datagen: worker %d %s; %d of %d workers left\n", number, how, left, total);
}

// Takes a game from a worker into the file unless the job is done; false on a write error.
bool takeGame(const HeldFile& f, Progress& progress, const std::vector<uint8_t>& bytes, uint32_t count) {
    if (progress.done() || count == 0) return true;
    return appendGame(f, progress, bytes.data(), count);
}

RunEnd runWorkers(const Job& job, const OpeningBook& book, HeldFile& f, Progress& progress) {
    std::vector<Worker> workers(size_t(job.threads));
    const uint64_t mix = progress.positions0;
    int started = 0;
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
            releaseFile(f);
            workerLoop(job, book, uint64_t(i), uint64_t(job.threads), mix, fds[1]);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            std::fprintf(stderr, "datagen: cannot start worker %d: %s\n", i + 1, std::strerror(errno));
            break;
        }
        workers[size_t(i)].pid = pid;
        workers[size_t(i)].fd = fds[0];
        started++;
    }
    struct sigaction sa {};
    sa.sa_handler = requestStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    RunEnd end = RUN_DONE;
    int left = started;
    std::vector<uint8_t> bytes;
    std::vector<pollfd> fds;
    while (!stopRequested && !progress.done() && end == RUN_DONE) {
        fds.clear();
        for (const Worker& w : workers)
            if (w.fd >= 0) fds.push_back(pollfd{w.fd, POLLIN, 0});
        if (fds.empty()) {
            end = RUN_NO_WORKERS;
            break;
        }
        const int r = ::poll(fds.data(), nfds_t(fds.size()), 1000);
        if (r < 0 && errno != EINTR) {
            std::fprintf(stderr, "datagen: cannot wait for the workers: %s\n", std::strerror(errno));
            end = RUN_NO_WORKERS;
            break;
        }
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            for (size_t i = 0; i < workers.size(); i++) {
                Worker& w = workers[i];
                if (w.fd != p.fd) continue;
                uint32_t count;
                const BlockKind kind = readBlock(w, bytes, count);
                if (kind == BLOCK_GAME) {
                    if (end == RUN_DONE && !takeGame(f, progress, bytes, count)) end = RUN_WRITE_FAILED;
                } else if (stopRequested) {
                    closeWorker(w); // ended by the same signal as this process
                } else {
                    reapWorker(w, int(i) + 1, kind, started, --left);
                }
            }
        }
        if (progress.due()) progress.show("");
    }

    // The workers end; whole games already in the pipes are kept.
    for (Worker& w : workers)
        if (w.pid > 0) ::kill(w.pid, SIGTERM);
    for (Worker& w : workers) {
        uint32_t count;
        while (w.fd >= 0 && readBlock(w, bytes, count) == BLOCK_GAME)
            if (end == RUN_DONE && !takeGame(f, progress, bytes, count)) end = RUN_WRITE_FAILED;
        closeWorker(w);
        if (w.pid > 0) ::waitpid(w.pid, nullptr, 0);
    }
    return end;
}

#else

RunEnd runInProcess(const Job& job, const OpeningBook& book, HeldFile& f, Progress& progress) {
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
            return RUN_NO_WORKERS;
        }
        for (int i = 0; i < n; i++) packRecord(records[i], bytes + size_t(i) * RECORD_BYTES);
        if (n > 0 && !appendGame(f, progress, bytes, size_t(n))) return RUN_WRITE_FAILED;
        if (progress.due()) progress.show("");
    }
    return RUN_DONE;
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
    if (job.book) {
        const int error = loadOpeningBook(job.book, book);
        if (error != 0) {
            std::fprintf(stderr, "datagen: cannot read the book %s: %s\n", job.book, fileErrorText(error));
            return 1;
        }
        if (book.fens.empty()) {
            std::fprintf(stderr, "datagen: the book %s holds no usable position\n", job.book);
            return 1;
        }
        if (book.cut)
            std::fprintf(stderr, "datagen: the book %s is read up to its first %llu MiB only\n", job.book,
                         (unsigned long long)(BOOK_MAX_BYTES >> 20));
    }

    // The file: held by this run alone, created when missing. What does not read as
    // records is left as it is; a part of a record at the end, as a kill during a write
    // leaves it, is cut off.
    HeldFile f;
    struct Release {
        HeldFile& f;
        ~Release() { releaseFile(f); }
    } release{f};
    int error = 0;
    switch (holdFile(job.out, f, error)) {
    case HOLD_OK:
        break;
    case HOLD_UNLOCKED:
        std::fprintf(stderr, "datagen: %s cannot be locked here (%s): no other run must write to it\n", job.out,
                     fileErrorText(error));
        break;
    case HOLD_NOT_PLAIN:
        std::fprintf(stderr, "datagen: %s is not a regular file; it is left as it is\n", job.out);
        return 1;
    case HOLD_IN_USE:
        std::fprintf(stderr, "datagen: %s is in use by another datagen run; it is left to that run\n", job.out);
        return 1;
    case HOLD_FAILED:
        std::fprintf(stderr, "datagen: cannot open %s: %s\n", job.out, fileErrorText(error));
        return 1;
    }
    uint64_t size = 0, games = 0, badAt = 0;
    if ((error = heldLength(f, size)) == 0) error = examineRecords(f, size / RECORD_BYTES, games, badAt);
    if (error != 0) {
        std::fprintf(stderr, "datagen: cannot read %s: %s\n", job.out, fileErrorText(error));
        return 1;
    }
    if (badAt != ~uint64_t(0)) {
        std::fprintf(stderr,
                     "datagen: %s is not a file of training records (no record at byte %llu); it is left as it is\n",
                     job.out, (unsigned long long)badAt);
        return 1;
    }
    if (size > 0 && size < uint64_t(RECORD_BYTES)) {
        std::fprintf(stderr,
                     "datagen: %s is not a file of training records (%llu bytes, less than a record); it is left as "
                     "it is\n",
                     job.out, (unsigned long long)size);
        return 1;
    }
    if (size % RECORD_BYTES != 0) {
        if ((error = heldCut(f, size - size % RECORD_BYTES)) != 0) {
            std::fprintf(stderr, "datagen: cannot cut %s back to its last whole record: %s\n", job.out,
                         fileErrorText(error));
            return 1;
        }
        std::fprintf(stderr, "datagen: %s ended in a part of a record: %llu bytes cut off\n", job.out,
                     (unsigned long long)(size % RECORD_BYTES));
    }
    Progress progress;
    progress.job = &job;
    progress.positions0 = size / RECORD_BYTES;
    progress.games0 = games;
    if (progress.done()) {
        progress.show("nothing to do: ");
        return 0;
    }
    if (!resizeHashTable(WORKER_HASH_MB)) {
        std::fprintf(stderr, "datagen: no memory for the table\n");
        return 1;
    }
    std::fprintf(stderr, "datagen: %s holds %llu positions; %d games at once, %llu nodes a move, seed %llu\n", job.out,
                 (unsigned long long)progress.positions0, job.threads, (unsigned long long)job.nodes,
                 (unsigned long long)job.seed);
#ifndef _WIN32
    const RunEnd end = runWorkers(job, book, f, progress);
#else
    const RunEnd end = runInProcess(job, book, f, progress);
#endif
    releaseFile(f);
    if (end == RUN_WRITE_FAILED)
        std::fprintf(stderr, "datagen: cannot write %s: %s; it ends in its last whole game\n", job.out,
                     fileErrorText(progress.writeError));
    if (end == RUN_NO_WORKERS) std::fprintf(stderr, "datagen: no worker left\n");
    progress.show(stopRequested ? "stopped: " : end == RUN_DONE ? "done: " : "ended: ");
    return end == RUN_DONE ? 0 : 1;
}
