#!/usr/bin/env bash
# make install into a staging folder the way a package build does it, then make uninstall:
# exactly the expected files, a registration that names the installed program, a program
# that answers like the one under test, a manual page that renders without warnings, and
# nothing left behind but what was there before.
#
# The install builds into a build folder of its own: pointing it at the suite's folder would
# rewrite that folder's install locations (and, for the sanitizer build, its build type).
set -u
engine=${1:?usage: install.test.sh path/to/zandorth}
src=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Nothing from the make that runs the suite, nor from the caller's shell, may move the files.
submake() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u MANDIR -u PREFIX -u BINDIR -u DESTDIR \
    make -C "$src" --no-print-directory BUILD="$work/build" JOBS=4 \
    DESTDIR="$root" PREFIX=/usr BINDIR=/usr/games "$@" >"$work/make.log" 2>&1 ||
    { cat "$work/make.log"; echo "FAIL: make $*"; exit 1; }
}
files() { (cd "$root" && find . -type f -o -type l) | sed 's|^\.||' | LC_ALL=C sort; }

submake install

expected='/usr/games/zandorth
/usr/share/doc/zandorth/LICENSE
/usr/share/doc/zandorth/README.md
/usr/share/games/plugins/xboard/zandorth.eng
/usr/share/man/man6/zandorth.6'
got=$(files)
[ "$got" = "$expected" ] || fail "installed files:"$'\n'"$got"
# Everything the install wrote, as it lists it: all of it is above, under DESTDIR.
listed=$(LC_ALL=C sort "$work/build/install_manifest.txt")
[ "$listed" = "$expected" ] || fail "install wrote:"$'\n'"$listed"

cmp -s "$src/README.md" "$root/usr/share/doc/zandorth/README.md" || fail "README.md differs"
cmp -s "$src/LICENSE" "$root/usr/share/doc/zandorth/LICENSE" || fail "LICENSE differs"

# The registration: the interface's format line as the source file has it, a command that
# is the installed program's name in BINDIR (found on the search path, as the interface
# starts it), the variant.
eng=$root/usr/share/games/plugins/xboard/zandorth.eng
if [ "$(wc -l <"$eng")" -ne 3 ] || [ "$(sed -n 1p "$eng")" != "$(sed -n 1p "$src/packaging/zandorth.eng")" ] ||
   [ "$(sed -n 3p "$eng")" != "chess" ]; then
  fail "zandorth.eng:"$'\n'"$(cat "$eng")"
fi
command=$(sed -n 2p "$eng")
[ -x "$root/usr/games/$command" ] || fail "zandorth.eng starts '$command', not the installed program"

session() { printf 'protover 2\nquit\n' | (cd "$work" && timeout 10 "$1"); }
answer=$(session "$root/usr/games/zandorth")
case $answer in
  "feature "*) [ "$answer" = "$(session "$engine")" ] || fail "installed program answers: $answer" ;;
  *) fail "installed program answers protover 2 with: $answer" ;;
esac

page=$root/usr/share/man/man6/zandorth.6
if command -v groff >/dev/null && command -v man >/dev/null; then
  warnings=$(groff -ww -man -z "$page" 2>&1) || fail "groff failed"
  [ -z "$warnings" ] || fail "groff warnings:"$'\n'"$warnings"
  # Looked up by section and name under the installed manual folder, as a user would.
  rendered=$(LC_ALL=C MANWIDTH=80 MANPAGER=cat man --warnings -M "$root/usr/share/man" 6 zandorth 2>"$work/man.err")
  [ -s "$work/man.err" ] && fail "man warnings:"$'\n'"$(cat "$work/man.err")"
  grep -q 'zandorth - chess engine' <<<"$rendered" || fail "man shows no NAME line"
else
  echo "manual page not rendered: groff or man is not installed"
fi

# Uninstall takes only its own files: another engine's registration stays.
echo other >"$root/usr/share/games/plugins/xboard/other.eng"
submake uninstall
got=$(files)
[ "$got" = "/usr/share/games/plugins/xboard/other.eng" ] || fail "left after uninstall:"$'\n'"$got"
[ -d "$root/usr/share/doc/zandorth" ] && fail "the documentation folder is left"

[ $failed -eq 0 ] && echo "install and uninstall: passed"
exit $failed
