#!/usr/bin/env bash
# `tarvox snapshot` without a scenario draws the panel as it is at that moment of the built-in
# flight: the dispatch terminal at 3:30 shows the day's figures (the same picture as with the
# built-in flight's file given), which it did not at 0:03, nor at 3:30 of a day at the gate.
# Usage: snapshot_moment.sh TARVOX SOURCE_DIR
set -euo pipefail
tarvox=$1 src=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$tarvox" snapshot opsterm --at 3:30 -o "$out/default.png" >/dev/null
"$tarvox" snapshot opsterm --at 3:30 --scenario "$src/sim/flights/builtin.scn" -o "$out/builtin.png" >/dev/null
"$tarvox" snapshot opsterm --at 0:03 -o "$out/early.png" >/dev/null
"$tarvox" snapshot opsterm --at 3:30 --scenario "$src/sim/flights/gate.scn" -o "$out/gate.png" >/dev/null
cmp -s "$out/default.png" "$out/builtin.png" || { echo "FAIL: the default is not the built-in flight at 3:30"; exit 1; }
cmp -s "$out/default.png" "$out/early.png" && { echo "FAIL: the terminal at 3:30 looks as it did at 0:03"; exit 1; }
cmp -s "$out/default.png" "$out/gate.png" && { echo "FAIL: the built-in flight at 3:30 looks like a day at the gate"; exit 1; }
echo "snapshot: the built-in flight's moment drawn by default"
