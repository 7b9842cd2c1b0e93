#!/usr/bin/env bash
# Cross-builds zandorth.exe with `make windows`, and pipe_parent.exe for the sessions,
# checks that the program needs no DLL beyond the system's own, and starts it once under
# Wine, which makes the Wine prefix that the other Windows tests share.
set -u
. "$(dirname "$0")/wine_env.sh" "$@"
need_tools "$mingw_cxx" x86_64-w64-mingw32-objdump

make -C "$src" --no-print-directory windows WINDOWS_BUILD="$win" JOBS=4 >"$win.log" 2>&1 || {
  cat "$win.log"
  echo "FAIL: make windows"
  exit 1
}
"$mingw_cxx" -std=c++20 -O2 -Wall -Wextra -Werror -static -o "$win/pipe_parent.exe" \
  "$src/tests/windows/pipe_parent.cpp" || { echo "FAIL: pipe_parent.exe"; exit 1; }

status=0
dlls=$(x86_64-w64-mingw32-objdump -p "$win/zandorth.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
for dll in $dlls; do
  case ${dll,,} in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*) ;;
    *) echo "FAIL: zandorth.exe needs $dll"; status=1 ;;
  esac
done

[ -d "$WINEPREFIX" ] || echo "making the Wine prefix $WINEPREFIX"
answer=$(echo "ping 1" | timeout 300 "$WINE" "$win/zandorth.exe" 2>"$win/first-start.err")
if [ "$answer" != $'pong 1\r' ]; then
  echo "FAIL: zandorth.exe under Wine answered $(printf %q "$answer")"
  cat "$win/first-start.err"
  status=1
fi
exit $status
