#!/usr/bin/env bash
# zandorth-train from the command line: synthetic records, a short run with a checkpoint,
# resuming it, evaluating FENs with both files, and the answers to bad arguments and to
# files that are no regular files or too large to hold.
set -u
TRAIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$TRAIN" --help | grep -q -- '--resume CKPT' || fail "--help lists no options"

"$TRAIN" synth "$DIR/s.bin" 20000 --seed 5 || fail "synth"
[ "$(stat -c %s "$DIR/s.bin")" = 640000 ] || fail "synth wrote $(stat -c %s "$DIR/s.bin") bytes"

out=$("$TRAIN" train --hidden 16 --epochs 2 --batch 1024 --threads 2 --save-every 2 --out "$DIR/n" "$DIR/s.bin") ||
    fail "train: $out"
grep -q '^epoch 2  train [0-9.]*  validation [0-9.]*  [0-9.]* M pos/s' <<<"$out" || fail "no epoch line: $out"
[ -s "$DIR/n-e2.ckpt" ] && [ -s "$DIR/n-e2.nnue" ] || fail "no checkpoint or network file: $out"

out=$("$TRAIN" train --epochs 3 --batch 1024 --threads 2 --save-every 2 --validation 0 --out "$DIR/n" \
    --resume "$DIR/n-e2.ckpt" "$DIR/s.bin") || fail "resume: $out"
grep -q '^epoch 3 ' <<<"$out" && ! grep -q '^epoch [12] ' <<<"$out" || fail "resume did not go on at epoch 3: $out"
grep -q '^epoch 3  train [0-9.]*  validation none  ' <<<"$out" || fail "no held-out positions not said: $out"
[ -s "$DIR/n-e3.nnue" ] || fail "no network after the last epoch"

# The schedules a run starts with go on after a resume that names none of them.
out=$("$TRAIN" train --hidden 16 --epochs 2 --batch 1024 --save-every 1 --schedule cosine --lr-end-factor 0.05 \
    --lambda-start 0.2 --lambda-end 0.4 --out "$DIR/c" "$DIR/s.bin") || fail "train with schedules: $out"
grep -q '^lr 0.001, cosine to 5e-05, lambda 0.2 to 0.4$' <<<"$out" || fail "schedules not taken: $out"
out=$("$TRAIN" train --epochs 2 --batch 1024 --out "$DIR/c" --resume "$DIR/c-e1.ckpt" "$DIR/s.bin") ||
    fail "resume with schedules: $out"
grep -q '^lr 0.001, cosine to 5e-05, lambda 0.2 to 0.4$' <<<"$out" || fail "resume lost the schedules: $out"
out=$("$TRAIN" train --epochs 2 --batch 1024 --lambda 0.3 --out "$DIR/c" --resume "$DIR/c-e1.ckpt" "$DIR/s.bin") ||
    fail "resume with a new lambda: $out"
grep -q 'lambda 0.3 to 0.3$' <<<"$out" || fail "--lambda on resume not taken as both ends: $out"

fen='rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1'
out=$("$TRAIN" eval "$DIR/n-e3.ckpt" "$fen") || fail "eval of the checkpoint"
grep -Eq "^float -?[0-9]+\.[0-9]  quantised -?[0-9]+  $fen\$" <<<"$out" || fail "eval of the checkpoint: $out"
out=$(echo "$fen" | "$TRAIN" eval "$DIR/n-e3.nnue") || fail "eval of the network file"
grep -Eq "^quantised -?[0-9]+  $fen\$" <<<"$out" || fail "eval of the network file: $out"

# Without --out the files go to runs/, made if missing.
(cd "$DIR" && "$TRAIN" train --hidden 8 --epochs 1 s.bin >/dev/null) && [ -s "$DIR/runs/net-e1.ckpt" ] ||
    fail "no checkpoint in runs/"

out=$("$TRAIN" eval "$DIR/n-e3.nnue" </dev/zero 2>&1)
[ $? = 2 ] && grep -q 'longer than' <<<"$out" || fail "an endless line of standard input: $out"

# Bad arguments: a message and status 2; files that cannot be read: status 1. A FIFO must
# not block, a terabyte (sparse) must not be loaded whole.
mkfifo "$DIR/fifo" || fail "mkfifo"
truncate -s 1T "$DIR/huge" || fail "truncate"
while IFS='|' read -r want args; do
    # shellcheck disable=SC2086
    timeout 60 "$TRAIN" $args >"$DIR/out" 2>"$DIR/err" </dev/null
    status=$?
    [ "$status" = "$want" ] || fail "'$args' exited $status, not $want"
    [ -s "$DIR/err" ] || fail "'$args' said nothing"
done <<EOF2
2|
2|frobnicate
2|train
2|train --epochs 0 $DIR/s.bin
2|train --hidden 12 $DIR/s.bin
2|train --lr abc $DIR/s.bin
2|train --schedule linear $DIR/s.bin
2|train --lambda-end 1.5 $DIR/s.bin
2|train --lr-end-factor -1 $DIR/s.bin
2|train --net-version 3 $DIR/s.bin
2|train --net-version 1 --resume $DIR/n-e2.ckpt $DIR/s.bin
2|train --validation 1.5 $DIR/s.bin
2|train --wibble 3 $DIR/s.bin
2|train --out $DIR/absent/n $DIR/s.bin
2|train $DIR/s.bin --threads
2|train --hidden 32 --resume $DIR/n-e2.ckpt $DIR/s.bin
2|eval
2|eval $DIR/n-e3.nnue 8/8/8/8/8/8/8/8
2|synth $DIR/x.bin many
2|train --memory 0 $DIR/s.bin
1|train $DIR/missing.bin
1|train --resume $DIR/s.bin $DIR/s.bin
1|eval $DIR/s.bin 4k3/8/8/8/8/8/8/4K3
1|eval /dev/zero
1|eval $DIR/fifo
1|eval $DIR/huge
1|train --resume /dev/zero $DIR/s.bin
1|train --resume $DIR/fifo $DIR/s.bin
1|train --resume $DIR/huge $DIR/s.bin
1|train $DIR/fifo
1|train --memory 4 $DIR/huge
EOF2
echo "ok"
