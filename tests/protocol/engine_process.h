// EngineProcess: runs the built engine as a child process with pipes, for
// whole-program tests. Every read and wait is bounded, so a hanging engine
// fails the test instead of hanging the suite.
//
//   #include "protocol/engine_process.h"
//
//   EngineProcess e;                       // ZANDORTH_BIN, no arguments
//   EngineProcess e({"-sd", "3", fen});    // with arguments
//   EngineProcess e({}, "/tmp/dir");       // with a working directory
//   ASSERT_TRUE(e.started());
//   e.send("ping 1");                      // writes the text plus "\n"
//   std::string line;
//   ASSERT_TRUE(e.readLine(line, 2000));   // next stdout line, no "\n";
//                                          // false on time-out or end of output
//   e.readUntil("pong 1", 2000, &seen);    // skip lines until one equals (or,
//                                          // with prefix=true, starts with) text
//   e.sendRaw("abc");                      // exact bytes, nothing added
//   e.closeStdin();                        // the engine sees end of input
//   int status;
//   ASSERT_TRUE(e.waitExit(status, 2000)); // exit status (128+signal if killed)
//   e.stderrText();                        // everything read from stderr so far
//   e.readAllStdout(500);                  // all lines until quiet/closed
//
// The destructor kills the engine (and its process group) if it is still running.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#ifndef ZANDORTH_BIN
#define ZANDORTH_BIN "build/zandorth"
#endif

class EngineProcess {
public:
    explicit EngineProcess(std::vector<std::string> args = {}, const std::string& workdir = "",
                           const std::string& program = ZANDORTH_BIN) {
        start(program, args, workdir);
    }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    ~EngineProcess() {
        closeFd(in_);
        if (pid_ > 0 && !exited_) {
            ::kill(-pid_, SIGKILL);  // its own process group: children go too
            ::kill(pid_, SIGKILL);
            int st;
            ::waitpid(pid_, &st, 0);
        }
        closeFd(out_);
        closeFd(err_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes text and a line end. False if the engine no longer reads.
    bool send(const std::string& text) { return sendRaw(text + "\n"); }

    bool sendRaw(const std::string& bytes) {
        if (in_ < 0) return false;
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }

    void closeStdin() { closeFd(in_); }

    // Next complete stdout line without its "\n" (a trailing "\r" is kept).
    // False on time-out, or at end of output with no complete line left
    // (a final unterminated fragment is returned as a line).
    bool readLine(std::string& line, int timeoutMs) {
        auto deadline = now() + timeoutMs;
        for (;;) {
            size_t nl = outBuf_.find('\n');
            if (nl != std::string::npos) {
                line = outBuf_.substr(0, nl);
                outBuf_.erase(0, nl + 1);
                return true;
            }
            if (outClosed_) {
                if (outBuf_.empty()) return false;
                line = outBuf_;
                outBuf_.clear();
                return true;
            }
            long left = deadline - now();
            if (left <= 0) return false;
            pump(int(left));
        }
    }

    // Reads lines until one equals text (or starts with it, if prefix).
    // Lines read on the way, the match included, are appended to seen.
    bool readUntil(const std::string& text, int timeoutMs, std::vector<std::string>* seen = nullptr,
                   bool prefix = false) {
        auto deadline = now() + timeoutMs;
        std::string line;
        for (;;) {
            long left = deadline - now();
            if (left <= 0 || !readLine(line, int(left))) return false;
            if (seen) seen->push_back(line);
            if (prefix ? line.rfind(text, 0) == 0 : line == text) return true;
        }
    }

    // All stdout lines until the output closes or stays quiet for quietMs.
    std::vector<std::string> readAllStdout(int quietMs) {
        std::vector<std::string> lines;
        std::string line;
        while (readLine(line, quietMs)) lines.push_back(line);
        return lines;
    }

    // Waits for the engine to end. status: exit code, or 128+signal.
    bool waitExit(int& status, int timeoutMs) {
        auto deadline = now() + timeoutMs;
        for (;;) {
            if (reap()) {
                status = status_;
                return true;
            }
            long left = deadline - now();
            if (left <= 0) return false;
            // Keep draining the pipes so a chatty engine cannot block on write.
            pump(int(left < 10 ? left : 10));
        }
    }

    // Everything the engine wrote to stderr so far (drains what is waiting).
    const std::string& stderrText() {
        pump(0);
        return errBuf_;
    }

    // Bytes read from stdout but not yet returned as lines.
    const std::string& pendingStdout() const { return outBuf_; }

private:
    int in_ = -1, out_ = -1, err_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false, outClosed_ = false;
    int status_ = -1;
    std::string outBuf_, errBuf_;

    static long now() {
        using namespace std::chrono;
        return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    static void closeFd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    void start(const std::string& program, const std::vector<std::string>& args, const std::string& workdir) {
        ::signal(SIGPIPE, SIG_IGN);  // a dead engine must fail send(), not kill the test
        int pin[2], pout[2], perr[2];
        if (::pipe(pin) != 0) return;
        if (::pipe(pout) != 0) {
            ::close(pin[0]); ::close(pin[1]);
            return;
        }
        if (::pipe(perr) != 0) {
            ::close(pin[0]); ::close(pin[1]); ::close(pout[0]); ::close(pout[1]);
            return;
        }
        std::vector<std::string> argStore;
        argStore.push_back(program);
        for (auto& a : args) argStore.push_back(a);
        std::vector<char*> argv;
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);

        pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::dup2(pin[0], 0);
            ::dup2(pout[1], 1);
            ::dup2(perr[1], 2);
            for (int fd : {pin[0], pin[1], pout[0], pout[1], perr[0], perr[1]}) ::close(fd);
            if (!workdir.empty() && ::chdir(workdir.c_str()) != 0) ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pin[0]);
        ::close(pout[1]);
        ::close(perr[1]);
        if (pid < 0) {
            ::close(pin[1]); ::close(pout[0]); ::close(perr[0]);
            return;
        }
        pid_ = pid;
        in_ = pin[1];
        out_ = pout[0];
        err_ = perr[0];
        ::fcntl(in_, F_SETFD, FD_CLOEXEC);
        ::fcntl(out_, F_SETFD, FD_CLOEXEC);
        ::fcntl(err_, F_SETFD, FD_CLOEXEC);
    }

    bool reap() {
        if (exited_) return true;
        if (pid_ <= 0) return false;
        int st;
        pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
            return true;
        }
        return false;
    }

    // Waits up to timeoutMs for output on either pipe and reads what is there.
    void pump(int timeoutMs) {
        pollfd fds[2];
        int n = 0;
        if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
        if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
        if (n == 0) {
            if (timeoutMs > 0) ::usleep(useconds_t(timeoutMs < 10 ? timeoutMs : 10) * 1000);
            return;
        }
        int r = ::poll(fds, nfds_t(n), timeoutMs);
        if (r <= 0) return;
        for (int i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            bool isOut = fds[i].fd == out_;
            if (got <= 0) {
                if (isOut) {
                    closeFd(out_);
                    outClosed_ = true;
                } else {
                    closeFd(err_);
                }
                continue;
            }
            (isOut ? outBuf_ : errBuf_).append(buf, size_t(got));
        }
    }
};
