#!/usr/bin/env bash
# Two whole games (one with each colour) between the engine and phalanx, run by
# the real xboard headless under xvfb. tools/match reads the saved PGN and
# xboard's record of the traffic, and fails on an unfinished game, an illegal
# move, a time forfeit, a crash, a false claim, a result line of ours that
# disagrees with the game, or a command or move of xboard's that we rejected. Arguments
# after the engine go to tools/match (uci_games.test.sh gives --zandorth-uci).
# Then, in CECP, two more games with xboard's match file of the first ones as the
# engine's book: book_moves.py checks that the engine plays the book's moves,
# without thinking, for as long as the game follows a kept game.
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
extra=("$@")
match() {
  TMPDIR=$work python3 "$src/tools/match" --engine "$engine" --tc 8+0.1 \
    --timeout 240 --strict "${extra[@]}" "$@" phalanx
  local status=$?
  if [ $status -ne 0 ]; then
    for f in "$work"/*.pgn; do echo "--- $f"; cat "$f"; done
    for f in "$work"/zandorth-match-*/job*/xboard.debug; do
      [ -f "$f" ] && { echo "--- end of $f"; tail -n 60 "$f"; }
    done
    exit $status
  fi
  rm -rf "$work"/zandorth-match-*
}

match --games 2 --pgn "$work/games.pgn"
# The book games are a CECP matter (under UCI the interface keeps the book);
# ZANDORTH_BOOK_GAMES=0 leaves them out (the Windows run, whose reader is the same).
[ ${#extra[@]} -eq 0 ] && [ "${ZANDORTH_BOOK_GAMES:-1}" != 0 ] || exit 0
# The book keeps the engine's games as White only when it won: should it not
# have, another game as White (the first game of a match) gives it one more try,
# up to four (a loss and two draws in three games as White have been seen).
for try in 1 2 3 4; do
  python3 "$src/tests/e2e/book_moves.py" --white "$work/games.pgn" && break
  match --games 1 --pgn "$work/games.pgn"
done

match --games 2 --book "$work/games.pgn" --pgn "$work/book-games.pgn"
if ! python3 "$src/tests/e2e/book_moves.py" "$work/games.pgn" "$work/book-games.pgn"; then
  for f in "$work"/*.pgn; do echo "--- $f"; cat "$f"; done
  exit 1
fi
