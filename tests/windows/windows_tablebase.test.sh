#!/usr/bin/env bash
# zandorth.exe under Wine probes the test tables: its root score class agrees with Debian's
# fathom prober on the same random positions as the Linux program's test.
set -u
. "$(dirname "$0")/wine_env.sh" "$@"
need_tools "$mingw_cxx" python3
if ! "$WINE" "$win/zandorth.exe" --help 2>/dev/null | grep -q "no endgame tables"; then
  exec python3 "$src/tests/tablebase/root_class.py" "$win/zandorth.exe" "$src/tests/data/syzygy" 80 1 --wine "$WINE"
fi
echo "skipped: zandorth.exe was built without Fathom (its source package could not be fetched)"
