#!/usr/bin/env bash
# tools/netmatch without cutechess-cli: the command it builds, the score and Elo it prints
# from a stand-in's output, and its answers to bad arguments.
set -u
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 0; }
NETMATCH="$(cd "$(dirname "$0")/../.." && pwd)/tools/netmatch"
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

touch "$DIR/a.nnue" "$DIR/b.nnue" "$DIR/o.epd"
printf '#!/bin/sh\nexit 0\n' >"$DIR/engine"
chmod +x "$DIR/engine"
common=(-e "$DIR/engine" --openings "$DIR/o.epd")

out=$(python3 "$NETMATCH" "${common[@]}" --dry-run -n 100 -j 3 --sprt "$DIR/a.nnue" "$DIR/b.nnue") || fail "dry run: $out"
for want in "cmd=$DIR/engine name=a option.EvalFile=$DIR/a.nnue 'option.Use NNUE=true'" \
    "name=b option.EvalFile=$DIR/b.nnue" "tc=inf nodes=20000" "file=$DIR/o.epd format=epd order=random" \
    "-repeat -games 2 -rounds 50 -concurrency 3" "-sprt elo0=0 elo1=10 alpha=0.05 beta=0.05"; do
    grep -qF -- "$want" <<<"$out" || fail "no '$want' in: $out"
done
out=$(python3 "$NETMATCH" "${common[@]}" --dry-run --tc 10+0.1 "$DIR/a.nnue" "$DIR/a.nnue") || fail "dry run: $out"
grep -qF "tc=10+0.1" <<<"$out" && ! grep -qF "nodes=" <<<"$out" && grep -qF "name=A-a" <<<"$out" ||
    fail "time control or the names of one file twice: $out"

# A stand-in that reports as cutechess-cli does: 60 wins, 40 losses and 100 draws score 55 %,
# +34.9 Elo with a margin of 34.2.
cat >"$DIR/cutechess" <<'EOS'
#!/bin/sh
echo "Score of a vs b: 6 - 4 - 10  [0.550] 20"
echo "Score of a vs b: 60 - 40 - 100  [0.550] 200"
EOS
chmod +x "$DIR/cutechess"
out=$(python3 "$NETMATCH" "${common[@]}" --cutechess "$DIR/cutechess" "$DIR/a.nnue" "$DIR/b.nnue") || fail "match: $out"
grep -qF "a vs b: 200 games: +60 =100 -40, score 55.0 %, Elo difference +34.9 +- 34.2 (95 %)" <<<"$out" ||
    fail "summary: $out"

while IFS='|' read -r want args; do
    # shellcheck disable=SC2086
    python3 "$NETMATCH" "${common[@]}" --dry-run $args >/dev/null 2>"$DIR/err"
    status=$?
    [ "$status" = "$want" ] || fail "'$args' exited $status, not $want"
    [ -s "$DIR/err" ] || fail "'$args' said nothing"
done <<EOF2
2|$DIR/a.nnue
2|$DIR/a.nnue $DIR/missing.nnue
2|-n 7 $DIR/a.nnue $DIR/b.nnue
2|--nodes 0 $DIR/a.nnue $DIR/b.nnue
2|--nodes 100 --tc 10+0.1 $DIR/a.nnue $DIR/b.nnue
2|--tc fast $DIR/a.nnue $DIR/b.nnue
2|--elo0 5 --elo1 5 $DIR/a.nnue $DIR/b.nnue
2|--openings $DIR/none.epd $DIR/a.nnue $DIR/b.nnue
EOF2
out=$(python3 "$NETMATCH" "${common[@]}" --cutechess "$DIR/absent" "$DIR/a.nnue" "$DIR/b.nnue" 2>&1)
[ $? = 1 ] && grep -q "not found" <<<"$out" || fail "a missing cutechess-cli: $out"
echo "ok"
