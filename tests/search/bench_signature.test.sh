#!/usr/bin/env bash
# The one-thread search is exact: with the default table the benchmark visits the same nodes
# on every build, whatever the compiler or its flags. A change of the count is a change of
# the search. The README gives the count to testing frameworks: it must be the one printed.
set -u
engine=${1:?usage: bench_signature.test.sh path/to/zandorth}
readme="$(dirname "$0")/../../README.md"
out=$("$engine" bench 2>&1)
status=$?
[ $status -eq 0 ] || { printf '%s\n' "$out"; echo "FAIL: bench exited with $status"; exit 1; }
last=$(printf '%s\n' "$out" | tail -n 1)
case "$last" in
  "7358349 nodes "*" nps") echo "ok: $last" ;;
  *) printf '%s\n' "$out"; echo "FAIL: expected 7358349 nodes, got: $last"; exit 1 ;;
esac
count=${last%% *}
shown=$(grep -o '([0-9]* at this version)' "$readme" | tr -dc '0-9\n')
[ "$shown" = "$count" ] || { echo "FAIL: the README gives '${shown}' as the bench signature, bench prints $count"; exit 1; }
echo "ok: the README gives $count"
