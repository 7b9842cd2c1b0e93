#!/bin/bash
# Perft counts of positions from random legal playouts, compared with an independent move
# generator (the Debian stockfish package). Skips when that program or python3 is missing.
# Usage: perft_diff.test.sh <path of zandorth> [positions] [depth]
ENGINE=${1:?usage: $0 <zandorth> [positions] [depth]}
REF=/usr/games/stockfish
if [ ! -x "$REF" ] || ! command -v python3 >/dev/null; then
    echo "skipped: $REF or python3 not available"
    exit 0
fi
exec python3 - "$ENGINE" "$REF" "${2:-300}" "${3:-3}" <<'PY'
import os, random, select, subprocess, sys, time

engine_path, ref_path, wanted, depth = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

class Proc:
    def __init__(self, cmd):
        self.p = subprocess.Popen([cmd], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.fd, self.buf = self.p.stdout.fileno(), b""
    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
    def read_until(self, pred, timeout=20):
        lines, end = [], time.time() + timeout
        while True:
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                lines.append(line.decode(errors="replace"))
                if pred(lines[-1]):
                    return lines
            left = end - time.time()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise SystemExit("FAIL: no answer in time, last lines: %r" % lines[-5:])
            data = os.read(self.fd, 65536)
            if not data:
                raise SystemExit("FAIL: the program ended, last lines: %r" % lines[-5:])
            self.buf += data

ref = Proc(ref_path)
ref.send("uci")
ref.read_until(lambda l: l == "uciok")

def ref_moves(fen):
    ref.send("position fen " + fen)
    ref.send("go perft 1")
    out = ref.read_until(lambda l: l.startswith("Nodes searched"))
    return [l.split(":")[0] for l in out if ":" in l and not l.startswith("Nodes")]

def ref_after(fen, move):
    ref.send("position fen %s moves %s" % (fen, move))
    ref.send("d")
    out = ref.read_until(lambda l: l.startswith("Checkers"))
    return next(l[5:] for l in out if l.startswith("Fen: "))

def ref_count(fen):
    ref.send("position fen " + fen)
    ref.send("go perft %d" % depth)
    out = ref.read_until(lambda l: l.startswith("Nodes searched"))
    return int(out[-1].split(":")[1])

starts = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
]
rng = random.Random(20240611)
positions = []
while len(positions) < wanted:
    fen = rng.choice(starts)
    for ply in range(rng.randint(10, 120)):
        moves = ref_moves(fen)
        if not moves:
            break
        fen = ref_after(fen, rng.choice(moves))
        positions.append(fen)
        if len(positions) >= wanted:
            break

eng = Proc(engine_path)
eng.send("xboard")
eng.send("protover 2")
eng.read_until(lambda l: l.startswith("feature"))
eng.send("force")
eng.send("sd %d" % depth)
failures = 0
for fen in positions:
    want = ref_count(fen)
    # One command at a time: waiting input cuts a count short.
    eng.send("setboard " + fen)
    eng.send("perft")
    out = eng.read_until(lambda l: l.startswith("Depth: %d " % depth) or l.startswith("tellusererror"))
    got = int(out[-1].split()[3]) if out[-1].startswith("Depth") else None
    if got != want:
        failures += 1
        print("FAIL %s: perft %d gives %s, expected %d" % (fen, depth, got, want))
eng.send("quit")
ref.send("quit")
print("%d positions, %d differences" % (len(positions), failures))
sys.exit(1 if failures else 0)
PY
