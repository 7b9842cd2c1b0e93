#!/usr/bin/env bash
# xboard's settings dialog, from its command line (-firstOptions): a whole game against
# phalanx, headless, with the engine's settings changed. xboard sends each one as "option
# NAME=VALUE" once the engine has declared it; the engine must accept every one (no
# tellusererror), and the game must be played without a fault.
set -u
engine=${1:?usage: xboard_options.test.sh path/to/zandorth}
src=$(cd "$(dirname "$0")/../.." && pwd)

have() { command -v "$1" >/dev/null 2>&1 || [ -x "/usr/games/$1" ]; }
for tool in xboard xvfb-run phalanx python3; do
  have "$tool" || { echo "skipped: $tool is not installed"; exit 0; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
settings=("Move Overhead=50" "OwnBook=0" "UCI_LimitStrength=1" "UCI_Elo=1500")
zopts=()
for s in "${settings[@]}"; do zopts+=(--zopt "$s"); done

TMPDIR=$work python3 "$src/tools/match" --engine "$engine" --tc 8+0.1 --timeout 240 --strict --keep \
  --games 1 --pgn "$work/games.pgn" "${zopts[@]}" phalanx >"$work/match.log" 2>&1
status=$?
debug=$(ls "$work"/zandorth-match-*/job0/xboard.debug 2>/dev/null)
fail() {
  echo "FAIL: $*"
  cat "$work/match.log"
  [ -n "$debug" ] && { echo "--- start of $debug"; head -n 80 "$debug"; }
  exit 1
}
[ $status -eq 0 ] || fail "the game had a fault (status $status)"
[ -n "$debug" ] || fail "no xboard debug file"
for s in "${settings[@]}"; do
  grep -qF ">first : option $s" "$debug" || fail "xboard did not send 'option $s'"
done
! grep -q "<first : tellusererror" "$debug" || fail "the engine refused a setting: $(grep '<first : tellusererror' "$debug")"
echo "ok: one game with ${settings[*]}"
