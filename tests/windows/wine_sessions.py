#!/usr/bin/env python3
"""Whole-program sessions of the Windows program under Wine, beside the Linux program.

usage: wine_sessions.py LINUX_ENGINE WINDOWS_DIR

WINDOWS_DIR holds zandorth.exe and pipe_parent.exe; WINE names the Wine loader, and the
Wine environment (WINEPREFIX, WINEDEBUG) comes from the caller. Each session runs twice:
once with Linux pipes as the program's standard streams (how a Linux interface starts it,
and where Wine cannot test a pipe for pending bytes) and once through pipe_parent.exe,
which makes them with CreatePipe as a Windows interface does. Where the output is fixed
it must equal the Linux program's, line for line; the Windows program may end its lines
with CR LF. Every wait is bounded, and generously: Wine starts slowly on a loaded machine.
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
MIDDLEGAME = "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7"
THINKING = re.compile(r"^ *(\d+) +(-?\d+) +(\d+) +(\d+)  (.*)$")
WAIT = 20  # seconds for an answer that comes at once on an idle machine

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


class Threaded(list):
    """A command line whose sessions start with "cores N": the same sessions with N threads."""

    def __init__(self, argv, threads):
        super().__init__(argv)
        self.first = [f"cores {threads}"]


class Engine:
    """One engine process with pipes; a fresh empty working folder, so no book is found."""

    def __init__(self, argv, crlf=False):
        self.dir = tempfile.mkdtemp(prefix="zandorth-wine-")
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd=self.dir, start_new_session=True)
        self.end = b"\r\n" if crlf else b"\n"
        self.out, self.err = b"", b""
        self.open = {self.proc.stdout.fileno(): "out", self.proc.stderr.fileno(): "err"}
        self.send(*getattr(argv, "first", []))

    def send(self, *lines):
        try:
            self.proc.stdin.write(b"".join(line.encode() + self.end for line in lines))
            self.proc.stdin.flush()
            return True
        except (BrokenPipeError, ValueError):
            return False

    def close_input(self):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass

    def _pump(self, timeout):
        if not self.open:
            time.sleep(max(0.0, min(timeout, 0.05)))
            return
        ready, _, _ = select.select(list(self.open), [], [], max(0.0, timeout))
        for fd in ready:
            data = os.read(fd, 65536)
            if not data:
                del self.open[fd]
            elif self.open[fd] == "out":
                self.out += data
            else:
                self.err += data

    def read_line(self, timeout):
        """The next line of standard output without its line end; None on time-out or at the end."""
        deadline = time.time() + timeout
        while True:
            nl = self.out.find(b"\n")
            if nl >= 0:
                line, self.out = self.out[:nl], self.out[nl + 1:]
                return line.removesuffix(b"\r").decode(errors="replace")
            if self.proc.stdout.fileno() not in self.open:
                return None
            left = deadline - time.time()
            if left <= 0:
                return None
            self._pump(left)

    def read_until(self, want, timeout, seen=None):
        """Reads up to a line that want(line) accepts (or that equals want); None if none came."""
        test = want if callable(want) else (lambda line: line == want)
        deadline = time.time() + timeout
        while True:
            line = self.read_line(deadline - time.time())
            if line is None:
                return None
            if seen is not None:
                seen.append(line)
            if test(line):
                return line

    def lines_for(self, seconds):
        """Everything printed in the next few seconds."""
        lines, deadline = [], time.time() + seconds
        while (line := self.read_line(deadline - time.time())) is not None:
            lines.append(line)
        return lines

    def wait_exit(self, timeout):
        deadline = time.time() + timeout
        while self.proc.poll() is None and time.time() < deadline:
            self._pump(0.05)
        return self.proc.poll()

    def stderr(self):
        self._pump(0)
        return self.err.replace(b"\r\n", b"\n").decode(errors="replace")

    def close(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        for f in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                f.close()
            except OSError:
                pass
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def thinking(line):
    """(depth, centiseconds, moves) of a thinking line, else None."""
    m = THINKING.match(line)
    return (int(m.group(1)), int(m.group(3)), m.group(5).split()) if m else None


def is_move(line):
    return line.startswith("move ")


# ------------------------------------------------------------------ the sessions

def transcripts(windows, linux):
    """What the interface sees: the same as from the Linux program, for a table of sessions."""
    long_line = "x" * 254
    cases = [
        ("feature line and ping chain", ["protover 2", "ping 1", "ping 2", "ping 3"]),
        ("silent commands", ["xboard", "new", "easy", "hard", "post", "nopost", "random", "level 40 5 0",
                             "st 5", "sd 3", "time 1000", "otim 1000", "rating 2000 1900", "name someone",
                             "computer", "accepted setboard", "rejected usermove", ".", "bk", "draw", "hint",
                             "", "force", "result 1/2-1/2 {draw}", "exit", "undo", "remove", "?", "undox"]),
        ("unknown commands", ["white", "black"]),
        ("a long line comes as two", [long_line + "white"]),
        ("253 and 254 characters", [long_line[1:], long_line]),
        ("a line longer than the input buffer", ["y" * 9000]),
        ("refused setboard", ["setboard nonsense"]),
        ("illegal moves on stderr", ["force", "e2e5", "e2e4", "e2e4"]),
        ("a game in both notations", ["force", "e4", "e7e5", "Nf3", "b8c6", "Bb5", "a6", "Bxc6", "dxc6",
                                      "O-O", "f6", "undo", "remove", "setboard " + MIDDLEGAME, "Nxe5", "dxe5"]),
    ]
    for name, sent in cases:
        # Windows writers often end lines with CR LF, and a console always does.
        for crlf in (False, True) if name.startswith(("feature", "illegal", "a game")) else (False,):
            label = name + (" (CR LF)" if crlf else "")
            got = {}
            with Engine(windows, crlf) as w, Engine(linux) as lx:
                for e in (w, lx):
                    e.send(*sent, "ping 999")
                for key, e in (("windows", w), ("linux", lx)):
                    seen = []
                    if e.read_until("pong 999", WAIT, seen) is None:
                        seen.append("<no pong>")
                    e.send("quit")
                    got[key] = (seen, e.wait_exit(WAIT), e.stderr())
            check(got["windows"] == got["linux"], f"{label}: {got['windows']} != {got['linux']}")


def perft_counts(windows, linux):
    """Exact counts: the start position by 'sd 5' and 'perft', then a few others beside Linux."""
    start = [f"Depth: {d} Nodes: {n} " for d, n in
             enumerate([20, 400, 8902, 197281, 4865609], 1)]
    sessions = [
        (["sd 5", "perft"], "Depth: 5 ", start),
        (["setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "sd 4", "perft"],
         "Depth: 4 ", None),
        (["setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "sd 5", "perft"], "Depth: 5 ", None),
        (["setboard r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", "sd 4", "perft"],
         "Depth: 4 ", None),
        (["setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "sd 3", "divide"],
         "", None),
    ]
    for sent, last, expected in sessions:
        outputs = []
        for argv in (windows, linux):
            with Engine(argv) as e:
                e.send(*sent)
                seen = []
                if last:
                    e.read_until(lambda line: line.startswith(last), 60, seen)
                else:  # divide prints one line per root move and no last line of its own
                    seen = e.lines_for(3)
                e.send("quit")
                e.wait_exit(WAIT)
                outputs.append(seen)
        check(outputs[0] == (expected or outputs[1]), f"{sent[-2:]}: {outputs[0]} != {expected or outputs[1]}")


def perft_stopped_by_input(windows):
    with Engine(windows) as e:
        e.send("sd 9", "perft")
        check(e.read_until(lambda line: line.startswith("Depth: 4 "), WAIT) is not None, "perft: no depth 4")
        e.send("ping 5")
        check(e.read_until("pong 5", 60) is not None, "perft: not stopped by input")


def timed_search(argv, seconds=1, ping=False):
    """'st' in a middlegame: (seconds from 'go' to the move, last depth, lines, the move line)."""
    with Engine(argv) as e:
        e.send("post", "setboard " + MIDDLEGAME, f"st {seconds}", "ping 1")
        e.read_until("pong 1", WAIT)
        t0 = time.time()
        e.send("go")
        seen = []
        if ping:
            e.read_until(lambda line: thinking(line) is not None, WAIT, seen)
            # The ping reads the line after it at once; that line, a command, ends the search.
            e.send("ping 6", ".")
        move = e.read_until(is_move, 30, seen)
        elapsed = time.time() - t0
        depths = [t[0] for t in map(thinking, seen) if t]
        return elapsed, (depths[-1] if depths else 0), seen, move


def timed_searches(windows, linux):
    _, linux_depth, _, _ = timed_search(linux)
    elapsed, depth, _, move = timed_search(windows)
    print(f"  st 1: {elapsed:.2f} s to the move, depth {depth} (Linux {linux_depth})", flush=True)
    check(move is not None, "st 1: no move")
    check(elapsed > 0.9, f"st 1: moved after {elapsed:.3f} s")
    check(depth >= linux_depth - 3, f"st 1: depth {depth}, Linux {linux_depth}")
    elapsed, _, seen, move = timed_search(windows, seconds=10, ping=True)
    check(move is not None and "pong 6" in seen, f"ping during st 10: {seen[-3:]}")
    check(elapsed < 5, f"ping during st 10: moved after {elapsed:.3f} s")


def analysis(windows):
    """'ping' answered while analysing, the analysis goes on, and 'exit' ends it."""
    with Engine(windows) as e:
        e.send("post", "analyze")
        first = e.read_until(lambda line: thinking(line) is not None, WAIT)
        check(first is not None, "analyze: no thinking line")
        e.send("ping 7", ".")
        seen = []
        check(e.read_until("pong 7", WAIT, seen) is not None, "analyze: no pong")
        depth = max([t[0] for t in map(thinking, seen) if t] or [0])
        later = e.read_until(lambda line: (t := thinking(line)) is not None and t[0] > depth, 60)
        check(later is not None, f"analyze: no deeper line after the ping (depth {depth})")
        e.send("exit", "ping 8")
        seen = []
        check(e.read_until("pong 8", WAIT, seen) is not None, "exit: no pong")
        check(not any(map(is_move, seen)), f"exit: {seen}")
        rest = e.lines_for(1.5)
        check(rest == [], f"analysis went on after exit: {rest[:3]}")
        check(e.stderr() == "", f"analyze: stderr {e.stderr()!r}")


def ponder_hit(windows, linux):
    """The predicted reply is a hit: the search goes on, so it shows no depth 1 again."""
    with Engine(windows) as e:
        predicted = None
        for _ in range(5):  # a search cut in mid-iteration may leave nothing to ponder on
            e.send("new", "post", "hard", "st 1", "go")
            line = e.read_until(is_move, 30)
            if line is None:
                break
            own = line[5:]
            ponder = e.read_until(lambda l: (t := thinking(l)) is not None and t[2][0].startswith("("), 10)
            if ponder is not None:
                predicted = thinking(ponder)[2][0].strip("()")
                break
        if not check(predicted is not None, "ponder: no predicted move"):
            return
        e.lines_for(0.3)
        e.send(predicted)
        seen = []
        reply = e.read_until(is_move, 30, seen)
        if not check(reply is not None, "ponder hit: no reply"):
            return
        restarted = [line for line in seen if (t := thinking(line)) and t[0] == 1]
        check(restarted == [], f"ponder hit: the search started again: {restarted}")
    with Engine(linux) as referee:
        referee.send("force", own, predicted, reply[5:], "ping 1")
        referee.read_until("pong 1", WAIT)
        check(referee.stderr() == "", f"ponder hit: {own} {predicted} {reply}: {referee.stderr()!r}")


def end_of_input(windows):
    """End of input ends the program: idle, in its own search (which still plays), in analysis,
    pondering, and after a perft that it lets finish."""
    cases = [
        ("idle", ["ping 1"], "pong 1", False),
        ("own search", ["post", "st 3", "go"], None, True),
        ("analysis", ["post", "analyze"], None, False),
        ("pondering", ["post", "hard", "st 1", "go"], "move", False),
        # A count runs to its end when input has ended, then the program ends.
        ("perft", ["sd 5", "perft"], "Depth: 2 ", False),
    ]
    for name, sent, wait_for, plays in cases:
        with Engine(windows) as e:
            e.send(*sent)
            if wait_for:
                e.read_until(lambda line: line.startswith(wait_for), 30)
            else:
                e.read_until(lambda line: thinking(line) is not None, WAIT)
            e.close_input()
            t0 = time.time()
            status = e.wait_exit(30)
            rest = e.lines_for(1)
            check(status == 0, f"end of input, {name}: status {status} after {time.time() - t0:.1f} s, "
                               f"stderr {e.stderr()!r}")
            check(any(map(is_move, rest)) == plays, f"end of input, {name}: {rest[-3:]}")


def console(exe):
    """A person typing in a console: Wine gives the program one when it runs on a terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(os.environ["WINE"], [os.environ["WINE"], exe])
    text, status = b"", None

    def typed_then(keys, want, timeout):
        nonlocal text
        os.write(fd, keys)
        deadline = time.time() + timeout
        while time.time() < deadline:
            # The console redraws with escapes, even for blanks: compare without them.
            screen = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|[\r\n ]", b"", text)
            if want in screen:
                return True
            ready, _, _ = select.select([fd], [], [], 0.1)
            try:
                text += os.read(fd, 4096) if ready else b""
            except OSError:
                break
        return False

    try:
        # Typed too early, Enter would reach the terminal's own line editing and arrive as
        # another key: wait until the console has put the terminal into raw mode.
        deadline = time.time() + WAIT
        while termios.tcgetattr(fd)[3] & termios.ICANON and time.time() < deadline:
            time.sleep(0.05)
        check(typed_then(b"ping 1\r", b"pong1", WAIT), f"console ping: {text[-200:]!r}")
        check(typed_then(b"sd 5\rperft\r", b"Depth:5Nodes:4865609", 60), f"console perft: {text[-200:]!r}")
        os.write(fd, b"quit\r")
        deadline, status = time.time() + WAIT, None
        while status is None and time.time() < deadline:
            done, st = os.waitpid(pid, os.WNOHANG)
            status = os.waitstatus_to_exitcode(st) if done else None
            if status is None:
                time.sleep(0.05)
        check(status == 0, f"console quit: status {status}")
    finally:
        if status is None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(fd)


def hold_wine_server(argv):
    """An idle Windows program kept for the whole run, so that one Wine server serves it.

    Wine ends its server soon after the last Windows program in the prefix has ended, and
    the next program starts a new one. A session here often runs the only program in the
    prefix, so it would start while a server retires or starts; on a loaded machine such a
    start now and then ends with status 1 before the program has run, with nothing on its
    output or error stream. This first program may meet that too, so it alone is retried.
    """
    for _ in range(3):
        keeper = Engine(argv)
        keeper.send("ping 0")
        if keeper.read_until("pong 0", WAIT) is not None:
            return keeper
        keeper.wait_exit(1)
        why = f"status {keeper.proc.poll()}, stderr {keeper.stderr()!r}"
        keeper.close()
    check(False, f"no Windows program stays up to hold the Wine server: {why}")
    return None


def main():
    linux = [os.path.abspath(sys.argv[1])]
    windir = os.path.abspath(sys.argv[2])
    wine = os.environ["WINE"]
    exe = os.path.join(windir, "zandorth.exe")
    modes = {
        "Linux pipes": [wine, exe],
        "CreatePipe": [wine, os.path.join(windir, "pipe_parent.exe"), "Z:" + exe.replace("/", "\\")],
    }
    sessions = [("transcripts", lambda: transcripts(windows, linux)),
                ("perft", lambda: perft_counts(windows, linux)),
                ("perft stopped by input", lambda: perft_stopped_by_input(windows)),
                ("timed search", lambda: timed_searches(windows, linux)),
                ("analysis", lambda: analysis(windows)),
                ("ponder hit", lambda: ponder_hit(windows, linux)),
                ("end of input", lambda: end_of_input(windows))]
    # With four threads the searching sessions again: a search, a ponder hit, analysis with a
    # ping, and the end of input in each state.
    threaded = ["timed search", "analysis", "ponder hit", "end of input"]
    modes["Linux pipes, cores 4"] = Threaded(modes["Linux pipes"], 4)
    keeper = hold_wine_server([wine, exe])
    for mode, windows in modes.items():
        for name, run in sessions:
            if isinstance(windows, Threaded) and name not in threaded:
                continue
            t0, before = time.time(), len(failures)
            run()
            print(f"{mode}: {name}: {'ok' if len(failures) == before else 'FAILED'} "
                  f"({time.time() - t0:.1f} s)", flush=True)
    t0, before = time.time(), len(failures)
    console(exe)
    print(f"console: {'ok' if len(failures) == before else 'FAILED'} ({time.time() - t0:.1f} s)", flush=True)
    if keeper:
        keeper.send("quit")
        keeper.wait_exit(WAIT)
        keeper.close()
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
