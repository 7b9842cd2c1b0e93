#!/usr/bin/env bash
# The trainer and the engine read one network file the same way, in both file versions: a
# freshly trained network's integer evaluation in the engine equals the trainer's quantised one
# exactly, and both stay within rounding of the float network the trainer learnt. The mirrored
# network scores a position as its file mirror; and a run whose output weights run into their
# bound still writes networks the engine loads.
set -u
ZANDORTH=$1
TRAIN=$(dirname "$ZANDORTH")/zandorth-train
[ -x "$TRAIN" ] || { echo "SKIP: no zandorth-train beside $ZANDORTH"; exit 0; }
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$TRAIN" synth "$DIR/s.bin" 40000 --seed 11 >/dev/null || fail "synth"

# Both colours to move, castling rights, en passant, promotions near, lopsided material.
FENS=(
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1"
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1"
    "8/P7/8/8/8/8/6kp/K7 w - - 0 1"
    "8/8/8/8/8/2k5/8/KBN5 w - - 0 1"
    "4k3/8/8/8/8/8/8/QQQQKQQQ w - - 0 1"
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"
)
for version in 1 2; do
"$TRAIN" train --net-version $version --epochs 3 --batch 2048 --threads 2 --save-every 3 --out "$DIR/n" "$DIR/s.bin" \
    >/dev/null || fail "train version $version"
total=0
for fen in "${FENS[@]}"; do
    line=$("$TRAIN" eval "$DIR/n-e3.ckpt" "$fen") || fail "version $version: trainer eval: $fen"
    float=$(awk '{print $2}' <<<"$line")
    quant=$(awk '{print $4}' <<<"$line")
    file=$("$TRAIN" eval "$DIR/n-e3.nnue" "$fen" | awk '{print $2}')
    engine=$("$ZANDORTH" evalnet "$fen" "$DIR/n-e3.nnue") || fail "version $version: engine evalnet: $fen"
    [ "$engine" = "$file" ] || fail "version $version: engine $engine, trainer's file $file: $fen"
    [ "$engine" = "$quant" ] || fail "version $version: engine $engine, trainer's quantised twin $quant: $fen"
    diff=$(awk -v a="$float" -v b="$engine" 'BEGIN { d = a - b; if (d < 0) d = -d; printf "%d", d + 0.5 }')
    [ "$diff" -le 40 ] || fail "version $version: float $float, engine $engine: $fen"
    total=$((total + diff))
done
# Rounding spreads single positions by tens of centipawns at most, but no more on average.
[ "$total" -le $((10 * ${#FENS[@]})) ] || fail "version $version: mean difference $((total / ${#FENS[@]})) cp"
echo "version $version: ${#FENS[@]} positions, mean |float - engine| $((total / ${#FENS[@]})) cp"
done

# The files flipped and no castling rights; version 2 is the last trained.
mirror() { awk '{ n = split($1, r, "/"); s = ""; for (i = 1; i <= n; i++) { t = ""; for (j = length(r[i]); j > 0; j--) t = t substr(r[i], j, 1); s = s (i > 1 ? "/" : "") t } $1 = s; print }' <<<"$1"; }
for fen in "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R b - - 0 8" "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1" \
    "3k4/8/8/8/8/8/2P5/4K3 w - - 0 1"; do
    a=$("$ZANDORTH" evalnet "$fen" "$DIR/n-e3.nnue") && b=$("$ZANDORTH" evalnet "$(mirror "$fen")" "$DIR/n-e3.nnue") ||
        fail "evalnet of a mirror pair: $fen"
    [ "$a" = "$b" ] || fail "$fen scores $a, its mirror $(mirror "$fen") $b"
done

# A rate far too high: the output weights run into the bound of the output sum.
"$TRAIN" train --hidden 256 --lr 0.3 --weight-decay 0 --seed 2 --epochs 2 --save-every 1 --batch 512 --out "$DIR/w" \
    "$DIR/s.bin" >"$DIR/w.log" || fail "train at a high rate: $(cat "$DIR/w.log")"
for e in 1 2; do
    "$ZANDORTH" evalnet "${FENS[0]}" "$DIR/w-e$e.nnue" >"$DIR/w.out" || fail "w-e$e.nnue: $(cat "$DIR/w.out" "$DIR/w.log")"
done
echo ok
