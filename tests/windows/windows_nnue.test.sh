#!/usr/bin/env bash
# zandorth.exe carries the network and evaluates with the path its flags allow: its bench
# with the network and its scores agree with the Linux program's to the node.
set -u
. "$(dirname "$0")/wine_env.sh" "$@"
need_tools "$mingw_cxx"
nodes() { "$@" bench 13 1 nnue 2>/dev/null | tail -n 1 | tr -d '\r' | cut -d' ' -f1; }
linux=$(nodes "$engine")
windows=$(nodes "$WINE" "$win/zandorth.exe")
[ -n "$linux" ] && [ "$linux" = "$windows" ] || { echo "FAIL: bench 13 1 nnue: Linux $linux nodes, Windows $windows"; exit 1; }
for fen in "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" \
           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1" \
           "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"; do
  a=$("$engine" evalnet "$fen")
  b=$("$WINE" "$win/zandorth.exe" evalnet "$fen" 2>/dev/null | tr -d '\r')
  [ "$a" = "$b" ] || { echo "FAIL: evalnet $fen: Linux $a, Windows $b"; exit 1; }
done
echo "ok: bench 13 1 nnue $windows nodes on both, and the same scores"
