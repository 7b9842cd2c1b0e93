#!/usr/bin/env bash
# The benchmark with the network is exact too. Its count is held for the placeholder network,
# written afresh by its generator, which stays when nets/zandorth.nnue is replaced; for the
# first trained network's file, kept in the test data; and for the built-in network, whose
# count the README gives, so that a new network is named there.
set -u
engine=${1:?usage: bench_nnue_signature.test.sh path/to/zandorth}
src=$(cd "$(dirname "$0")/../.." && pwd)
expected=7404949
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$src/tools/net/placeholder.py" "$work/placeholder.nnue" || { echo "FAIL: the generator failed"; exit 1; }

check() { # label, then the bench's arguments
  local label=$1 out status last
  shift
  out=$("$engine" bench "$@" 2>&1)
  status=$?
  [ $status -eq 0 ] || { printf '%s\n' "$out"; echo "FAIL: $label exited with $status"; exit 1; }
  last=$(printf '%s\n' "$out" | tail -n 1)
  case "$last" in
    "$expected nodes "*" nps") echo "ok: $label: $last" ;;
    *) printf '%s\n' "$out"; echo "FAIL: $label: expected $expected nodes, got: $last"; exit 1 ;;
  esac
}
check "bench 13 1 nnue FILE" 13 1 nnue "$work/placeholder.nnue"
# The first trained network (file version 1), which the engine still loads and scores as it did.
expected=7667927
check "bench 13 1 nnue, the first network's file" 13 1 nnue "$src/tests/data/first-network.nnue"
readme="$src/README.md"
shown=$(grep -o '([0-9]* with the built-in network' "$readme" | tr -dc '0-9\n')
[ -n "$shown" ] || { echo "FAIL: the README gives no count for the built-in network"; exit 1; }
expected=$shown
check "bench 13 1 nnue, the built-in network as the README gives it" 13 1 nnue
# Without "nnue" nothing changes.
out=$("$engine" bench 2>&1 | tail -n 1)
case "$out" in "7358349 nodes "*) ;; *) echo "FAIL: bench without the network: $out"; exit 1 ;; esac
