#!/usr/bin/env bash
# The trainer and the engine read one network file the same way: a freshly trained network's
# integer evaluation in the engine equals the trainer's quantised one exactly, and both stay
# within rounding of the float network the trainer learnt.
set -u
ZANDORTH=$1
TRAIN=$(dirname "$ZANDORTH")/zandorth-train
[ -x "$TRAIN" ] || { echo "SKIP: no zandorth-train beside $ZANDORTH"; exit 0; }
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$TRAIN" synth "$DIR/s.bin" 40000 --seed 11 >/dev/null || fail "synth"
"$TRAIN" train --epochs 3 --batch 2048 --threads 2 --save-every 3 --out "$DIR/n" "$DIR/s.bin" >/dev/null ||
    fail "train"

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
total=0
for fen in "${FENS[@]}"; do
    line=$("$TRAIN" eval "$DIR/n-e3.ckpt" "$fen") || fail "trainer eval: $fen"
    float=$(awk '{print $2}' <<<"$line")
    quant=$(awk '{print $4}' <<<"$line")
    file=$("$TRAIN" eval "$DIR/n-e3.nnue" "$fen" | awk '{print $2}')
    engine=$("$ZANDORTH" evalnet "$fen" "$DIR/n-e3.nnue") || fail "engine evalnet: $fen"
    [ "$engine" = "$file" ] || fail "engine $engine, trainer's file $file: $fen"
    [ "$engine" = "$quant" ] || fail "engine $engine, trainer's quantised twin $quant: $fen"
    diff=$(awk -v a="$float" -v b="$engine" 'BEGIN { d = a - b; if (d < 0) d = -d; printf "%d", d + 0.5 }')
    [ "$diff" -le 40 ] || fail "float $float, engine $engine: $fen"
    total=$((total + diff))
done
# Rounding spreads single positions by tens of centipawns at most, but no more on average.
[ "$total" -le $((10 * ${#FENS[@]})) ] || fail "mean difference $((total / ${#FENS[@]})) cp"
echo "ok: ${#FENS[@]} positions, mean |float - engine| $((total / ${#FENS[@]})) cp"
