#!/usr/bin/env bash
# The Windows program under Wine with pipes as its input and output: transcripts, perft,
# timed searches, analysis, a ponder hit and the end of input, beside the Linux program
# (see wine_sessions.py). Needs zandorth.exe from windows_build.test.sh.
set -u
. "$(dirname "$0")/wine_env.sh" "$@"
need_tools "$mingw_cxx" python3
[ -f "$win/zandorth.exe" ] || { echo "FAIL: no $win/zandorth.exe (windows_build.test.sh makes it)"; exit 1; }
exec python3 "$src/tests/windows/wine_sessions.py" "$engine" "$win"
