# Sourced by the Windows tests with the Linux program's path as $1: where zandorth.exe is
# built (beside the Linux program, in windows/), the Wine environment, and need_tools,
# which skips the test when a tool is missing (.ci/run installs them all).
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
engine=${1:?usage: $0 path/to/zandorth}
win=$(cd "$(dirname "$engine")" && pwd)/windows
mingw_cxx=x86_64-w64-mingw32-g++-posix
WINE=$(command -v wine || command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; })
# One prefix for every build tree: Wine fills a new one with some 700 MB, slowly.
# No debugging chatter on stderr, and no offer to install .NET or a browser engine.
export WINE WINEPREFIX=${ZANDORTH_WINEPREFIX:-/tmp/zandorth-wine-$(id -u)} WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/games/$tool" ]; then
      echo "skipped: $tool is not installed"
      exit 0
    fi
  done
  if [ -z "$WINE" ]; then
    echo "skipped: wine is not installed"
    exit 0
  fi
}
