#!/usr/bin/env bash
# Two whole games (one with each colour) between the engine and phalanx, run by
# the real xboard headless under xvfb. tools/match reads the saved PGN and
# xboard's record of the traffic, and fails on an unfinished game, an illegal
# move, a time forfeit, a crash, a false claim, a result line of ours that
# disagrees with the game, or a command or move of xboard's that we rejected. Arguments
# after the engine go to tools/match (uci_games.test.sh gives --zandorth-uci).
set -u
engine=${1:?usage: xboard_games.test.sh path/to/zandorth [tools/match options]}
shift
src=$(cd "$(dirname "$0")/../.." && pwd)

have() { command -v "$1" >/dev/null 2>&1 || [ -x "/usr/games/$1" ]; }
tools="xboard xvfb-run phalanx python3"
case " $* " in *" --zandorth-uci "*) tools="$tools polyglot" ;; esac
for tool in $tools; do
  if ! have "$tool"; then
    echo "skipped: $tool is not installed"
    exit 0
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 8 s + 0.1 s a move keeps both games well inside two minutes; the timeout
# bounds a hung engine or interface. No pondering: phalanx, pondering, now and
# then spends ten seconds on one move and loses on time.
TMPDIR=$work python3 "$src/tools/match" --engine "$engine" --games 2 --tc 8+0.1 \
  --timeout 240 --strict --pgn "$work/games.pgn" "$@" phalanx
status=$?
if [ $status -ne 0 ]; then
  echo "--- games"
  cat "$work/games.pgn" 2>/dev/null
  for f in "$work"/zandorth-match-*/job*/xboard.debug; do
    [ -f "$f" ] && { echo "--- end of $f"; tail -n 60 "$f"; }
  done
fi
exit $status
