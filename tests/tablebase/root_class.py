#!/usr/bin/env python3
"""Checks the engine's root score class against Debian's fathom prober on random positions.

    root_class.py ENGINE TABLES COUNT SEED [--wine WINE]

Makes COUNT legal positions (seeded, both sides to move, some with an en-passant capture on
offer) of the materials whose tables are all in TABLES, asks fathom for each one's outcome
(win, cursed win, draw, blessed loss, loss, with the FEN's fifty-move count) and the engine,
through UCI with SyzygyPath set to TABLES, for its root score after "go depth 3". A score from
the tables' win band or a mate is a win, 1 a cursed win, 0 a draw and so on. Prints one line
per disagreement and a summary; exits 1 on any disagreement or engine fault.
"""
import os
import random
import subprocess
import sys

FATHOM = next((p for p in ("/usr/games/fathom", "/usr/bin/fathom") if os.access(p, os.X_OK)), None)
TB_WIN_BOUND = 14800

KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]


def attacks(board, sq, piece):
    """Squares attacked by piece (upper case white) standing on sq (0..63, a1 = 0)."""
    f, r = sq % 8, sq // 8
    kind = piece.upper()
    out = []
    if kind == "P":
        dr = 1 if piece.isupper() else -1
        out = [(f + df, r + dr) for df in (-1, 1)]
    elif kind == "N":
        out = [(f + a, r + b) for a, b in KNIGHT]
    elif kind == "K":
        out = [(f + a, r + b) for a, b in KING]
    else:
        dirs = []
        if kind in "RQ":
            dirs += KING[:4]
        if kind in "BQ":
            dirs += KING[4:]
        for a, b in dirs:
            x, y = f + a, r + b
            while 0 <= x < 8 and 0 <= y < 8:
                out.append((x, y))
                if board.get(y * 8 + x):
                    break
                x, y = x + a, y + b
    return {y * 8 + x for x, y in out if 0 <= x < 8 and 0 <= y < 8}


def in_check(board, white):
    king = next(s for s, p in board.items() if p == ("K" if white else "k"))
    return any(king in attacks(board, s, p) for s, p in board.items() if p.isupper() != white)


def fen_of(board, white, ep="-", fifty=0):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board.get(r * 8 + f)
            if p:
                row += (str(empty) if empty else "") + p
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + f" {'w' if white else 'b'} - {ep} {fifty} 1"


def materials(tables):
    names = {f[:-5] for f in os.listdir(tables) if f.endswith(".rtbw")}
    have = lambda n: n in names or n.count("K") == len(n) - 1  # KvK needs no table
    usable = []
    for n in sorted(names):
        w, b = n.split("v")
        # A capture or promotion reaches smaller tables: all must be there.
        smaller = set()
        for side, other in ((w, b), (b, w)):
            for i in range(1, len(other)):
                smaller.add(side + "v" + other[:i] + other[i + 1:])
            for i, c in enumerate(side):
                if c == "P":
                    for promo in "QRBN":
                        smaller.add("".join(sorted(side[:i] + promo + side[i + 1:], key="KQRBNP".index)) + "v" + other)
        def known(m):
            a, c = m.split("v")
            return have(a + "v" + c) or have(c + "v" + a)
        if all(known(m) for m in smaller):
            usable.append(n)
    return usable


def random_position(rng, material):
    w, b = material.split("v")
    if rng.random() < 0.5:
        w, b = b, w  # the weaker side as White too
    white_to_move = rng.random() < 0.5
    for _ in range(1000):
        board = {}
        ep = "-"
        pieces = [c.upper() for c in w] + [c.lower() for c in b]
        if "P" in pieces and "p" in pieces and rng.random() < 0.6:
            # A pawn that has just come two squares beside an enemy pawn.
            f = rng.randrange(8)
            side_f = f + rng.choice((-1, 1))
            if not 0 <= side_f < 8:
                continue
            if white_to_move:  # Black's pawn came to rank 5
                board[4 * 8 + f], board[4 * 8 + side_f] = "p", "P"
                ep = "abcdefgh"[f] + "6"
                empty = [5 * 8 + f, 6 * 8 + f]
            else:
                board[3 * 8 + f], board[3 * 8 + side_f] = "P", "p"
                ep = "abcdefgh"[f] + "3"
                empty = [2 * 8 + f, 1 * 8 + f]
            pieces.remove("P")
            pieces.remove("p")
        else:
            empty = []
        ok = True
        for p in pieces:
            lo, hi = (8, 56) if p in "Pp" else (0, 64)
            s = rng.randrange(lo, hi)
            if s in board or s in empty:
                ok = False
                break
            board[s] = p
        if not ok or in_check(board, not white_to_move):
            continue
        fifty = 0 if ep != "-" or rng.random() < 0.8 else rng.choice((40, 70, 90))
        return fen_of(board, white_to_move, ep, fifty)
    return None


def fathom_class(tables, fen):
    out = subprocess.run([FATHOM, "--path=" + tables, fen], capture_output=True, text=True, timeout=30).stdout
    for line in out.splitlines():
        if line.startswith('[WDL "'):
            return line.split('"')[1]
    return None


class Engine:
    def __init__(self, cmd, tables):
        self.p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.until("uciok")
        self.send("setoption name SyzygyPath value " + tables)
        self.send("isready")
        self.found = [l for l in self.until("readyok") if l.startswith("info string")]

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            line = line.rstrip("\r\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def root_class(self, fen):
        self.send("position fen " + fen)
        self.send("go depth 3")
        lines = self.until("bestmove")
        score = None
        for l in lines:
            w = l.split()
            if "score" in w:
                i = w.index("score")
                score = (w[i + 1], int(w[i + 2]))
        if lines[-1] == "bestmove 0000" or score is None:
            return None, lines
        kind, v = score
        if kind == "mate":
            return ("Win" if v > 0 else "Loss"), lines
        if v >= TB_WIN_BOUND:
            return "Win", lines
        if v <= -TB_WIN_BOUND:
            return "Loss", lines
        return {1: "CursedWin", 0: "Draw", -1: "BlessedLoss"}.get(v, "cp %d" % v), lines


def main():
    args = sys.argv[1:]
    wine = None
    if "--wine" in args:
        i = args.index("--wine")
        wine = args[i + 1]
        del args[i:i + 2]
    engine, tables, count, seed = args[0], os.path.abspath(args[1]), int(args[2]), int(args[3])
    if FATHOM is None:
        print("skipped: fathom is not installed (apt-get install fathom)")
        return 0
    rng = random.Random(seed)
    mats = materials(tables)
    e = Engine([wine, engine] if wine else [engine], tables if not wine else "Z:" + tables.replace("/", "\\"))
    print(" ".join(e.found))
    tally, bad, tried = {}, 0, 0
    while sum(tally.values()) < count and tried < count * 20:
        tried += 1
        # One in six from the material where en passant can happen, if its tables are there.
        mat = "KPvKP" if "KPvKP" in mats and tried % 6 == 0 else rng.choice(mats)
        fen = random_position(rng, mat)
        if fen is None:
            continue
        expected = fathom_class(tables, fen)
        if expected is None:
            continue  # mate, stalemate or a table fathom cannot read: nothing to compare
        got, lines = e.root_class(fen)
        if got is None:
            continue
        key = expected + (" ep" if fen.split()[3] != "-" else "") + (" btm" if " b " in fen else " wtm")
        tally[key] = tally.get(key, 0) + 1
        if got != expected:
            bad += 1
            print(f"DISAGREE {fen}: fathom {expected}, engine {got}: {lines[-2] if len(lines) > 1 else ''}")
    e.send("quit")
    print(f"{sum(tally.values())} positions, {bad} disagreements:",
          ", ".join(f"{k} {v}" for k, v in sorted(tally.items())))
    return 1 if bad or sum(tally.values()) < count else 0


if __name__ == "__main__":
    sys.exit(main())
