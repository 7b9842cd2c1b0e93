#!/usr/bin/env bash
# The engine's root score class (win, cursed win, draw, blessed loss, loss) against Debian's
# fathom prober, on random positions of the test tables' materials.
set -u
engine=${1:?usage: $0 path/to/zandorth}
src=$(cd "$(dirname "$0")/../.." && pwd)
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 0; }
if "$engine" --help | grep -q "no endgame tables"; then
  echo "skipped: built without Fathom (apt-get install libfathom-dev)"
  exit 0
fi
exec python3 "$src/tests/tablebase/root_class.py" "$engine" "$src/tests/data/syzygy" 80 1
