#!/usr/bin/env bash
# The match tool's verdicts on saved games and xboard traffic: the end-to-end
# test is only as good as its eye for a forfeit, a crash or a wrong claim.
set -u
src=$(cd "$(dirname "$0")/../.." && pwd)
command -v python3 >/dev/null 2>&1 || { echo "skipped: python3 is not installed"; exit 0; }

exec python3 - "$src/tools/match" <<'EOF'
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("match", sys.argv[1])
module_def = importlib.util.spec_from_loader("match", loader)
match = importlib.util.module_from_spec(module_def)
loader.exec_module(match)

def game(white, black, result, why):
    return (f'[Event "Computer Chess Game"]\n[White "{white}"]\n[Black "{black}"]\n'
            f'[Result "{result}"]\n\n1. e4 e5 2. Qh5 Nc6 {{+0.1/5 0.1}}\n{{{why}}} {result}\n\n')

Z, P = "Zandorth 5.10.5", "Phalanx XXV"
debug_lines = ["New game (1): x-y (w)", "12 >first : go", "40 <first : move e2e4",
               "90 <first : 0-1 {Black mates}", "91 <first : Illegal move: e7e5",
               "92 <first : UNKNOWN COMMAND: memory 64", "GameEnds(27, White mates, 4)"]
cases = [  # white, black, result, termination, traffic?, expected score, expected faults
    (Z, P, "1-0", "Xboard adjudication: Checkmate", False, 1.0, []),
    (P, Z, "1-0", "Xboard adjudication: Checkmate", False, 0.0, []),
    (P, Z, "1/2-1/2", "Draw by repetition", False, 0.5, []),
    (Z, P, "0-1", "Black wins on time", False, 0.0, ["time forfeits"]),
    (P, Z, "1-0", "Xboard: Forfeit due to invalid move: a1a5 (a1a5 via `0, `0) res=24", False,
     0.0, ["illegal moves"]),
    (Z, P, "0-1", "False win claim: 'White mates'", False, 0.0, ["false claims"]),
    (Z, P, "1-0", "Error writing to first chess program", False, 1.0, ["crashes"]),
    (Z, P, "*", "Game aborted", False, None, ["unfinished games"]),
    (Z, P, "1-0", "Xboard adjudication: Checkmate", True, 1.0,
     ["disagreeing claims", "rejected moves", "unknown commands"]),
]
failed = 0
for white, black, result, why, with_traffic, score, faults in cases:
    t = match.Traffic("/nonexistent")
    if with_traffic:
        for line in debug_lines:
            t.feed(line)
    (tags, moves, raw), = match.split_pgn(game(white, black, result, why))[0]
    _, got_score, _, got_why, got = match.judge(tags, moves, t.games[0] if t.games else None)
    kinds = sorted(k for k, _ in got)
    if got_score != score or kinds != sorted(faults) or got_why != why:
        failed += 1
        print(f"FAIL {white} - {black} {result} {why!r}: score {got_score}, faults {got}")

# A game still being written is not taken; the complete one before it is.
games, rest = match.split_pgn(game(Z, P, "1-0", "x") + '[Event "Computer Chess Game"]\n\n1. e4 e5 ')
if len(games) != 1 or not rest.startswith("[Event"):
    failed += 1
    print(f"FAIL partial file: {len(games)} games, rest {rest!r}")

for (w, d, l), lo, hi in [((10, 20, 10), -1, 1), ((30, 10, 0), 300, 500), ((0, 0, 5), None, None)]:
    e, margin = match.elo_with_margin(w, d, l)
    if lo is None:
        ok = e == float("-inf")
    else:
        ok = lo <= e <= hi and 0 < margin < 200
    if not ok:
        failed += 1
        print(f"FAIL Elo of +{w} ={d} -{l}: {e} +/- {margin}")

print(f"{len(cases) + 4 - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
EOF
