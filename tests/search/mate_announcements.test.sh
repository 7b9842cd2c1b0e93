#!/usr/bin/env bash
# The engine plays mates out against itself at a fixed depth: once the winner has announced
# a mate, each of its later announcements is one less, and the game ends in mate when the
# last one said. King and rook, king and queen, and a mate in eight.
set -u
engine=${1:?usage: mate_announcements.test.sh path/to/zandorth}
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 0; }
here=$(cd "$(dirname "$0")/../.." && pwd)
exec python3 "$here/tools/mateplay" -e "$engine" -d 10 \
  "8/8/8/3k4/8/8/8/K6R w - - 0 1" \
  "8/8/8/4k3/8/8/8/KQ6 w - - 0 1" \
  "2K4k/8/5n2/3Q4/1r6/5RB1/3p4/5b2 w - - 0 1"
