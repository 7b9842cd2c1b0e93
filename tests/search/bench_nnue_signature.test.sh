#!/usr/bin/env bash
# The benchmark with the network is exact too. Its count is held for the placeholder network,
# written afresh by its generator, so that it stays when nets/zandorth.nnue is replaced; while
# the built-in network is that placeholder, "bench 13 1 nnue" must give the same count.
set -u
engine=${1:?usage: bench_nnue_signature.test.sh path/to/zandorth}
src=$(cd "$(dirname "$0")/../.." && pwd)
expected=6322348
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
if cmp -s "$work/placeholder.nnue" "$src/nets/zandorth.nnue"; then
  check "bench 13 1 nnue" 13 1 nnue
else
  "$engine" bench 13 1 nnue >/dev/null || { echo "FAIL: bench 13 1 nnue with the built-in network"; exit 1; }
  echo "ok: the built-in network is no longer the placeholder; its bench ran"
fi
# Without "nnue" nothing changes.
out=$("$engine" bench 2>&1 | tail -n 1)
case "$out" in "7358349 nodes "*) ;; *) echo "FAIL: bench without the network: $out"; exit 1 ;; esac
