#!/usr/bin/env bash
# The build line of distributed testing frameworks: in a copy of the sources that has never
# been built, `make EXE=PATH CXX=COMPILER` leaves the program at exactly PATH (its folder
# made as needed), and that program's bench visits the same nodes as the program under test.
set -u
engine=${1:?usage: exe_build.test.sh path/to/zandorth}
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The tracked files only, as a clone has them (the working tree's edits included).
mkdir "$work/clone"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z | xargs -0 tar cf -) | tar xf - -C "$work/clone"
else
  (cd "$src" && tar cf - --exclude='./build*' .) | tar xf - -C "$work/clone"
fi

compiler=$(command -v c++ || command -v g++) || fail "no C++ compiler"
exe=$work/out/dir/zandorth-test
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u BUILD -u EXE \
  make -C "$work/clone" --no-print-directory -j JOBS=4 EXE="$exe" CXX="$compiler" >"$work/make.log" 2>&1 ||
  { cat "$work/make.log"; fail "make EXE=... CXX=$compiler"; }
[ -x "$exe" ] || fail "no program at $exe; out/ holds: $(cd "$work/out" && find . | tr '\n' ' ')"
[ -z "$(ls -A "$work/out/dir" | grep -vx zandorth-test)" ] || fail "more than the program in $work/out/dir"

nodes() { "$1" bench 2>&1 | tail -n 1; }
got=$(nodes "$exe")
want=$(nodes "$engine")
case "$got" in
  *" nodes "*" nps") ;;
  *) fail "bench's last line: $got" ;;
esac
[ "${got%% *}" = "${want%% *}" ] || fail "bench nodes ${got%% *}, the program under test has ${want%% *}"
echo "ok: $got"
