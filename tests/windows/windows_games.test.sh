#!/usr/bin/env bash
# The two whole games of tests/e2e/xboard_games.test.sh, with its checks, played by the
# Windows program under Wine: xboard starts a wrapper that starts it. They are played with
# four search threads (xboard's "cores 4"); the sessions of wine_sessions.py search with
# one as well as with four.
set -u
. "$(dirname "$0")/wine_env.sh" "$@"
need_tools "$mingw_cxx"
[ -f "$win/zandorth.exe" ] || { echo "FAIL: no $win/zandorth.exe (windows_build.test.sh makes it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wrapper=$work/zandorth-wine
cat >"$wrapper" <<END
#!/bin/sh
WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='$WINEDLLOVERRIDES' exec '$WINE' '$win/zandorth.exe' "\$@"
END
chmod +x "$wrapper"
ZANDORTH_BOOK_GAMES=0 bash "$src/tests/e2e/xboard_games.test.sh" "$wrapper" --threads 4
