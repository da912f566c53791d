#!/usr/bin/env bash
# The speed budget, measured on the native build (a benchmark, not a test):
#   1. the instructions of one update cycle of each plug-in, counted by valgrind's callgrind
#      inside the host's cycle of that one gauge, against the baseline gauge that does only what
#      the frame must do every cycle (the sound library's lookups and a few token refreshes);
#      the budget is twice the baseline's cost;
#   2. `tarvox bench`: update cycles a second over the built-in flight with all twelve plug-ins
#      (the target is 100,000).
# Each plug-in is measured loaded alone with the crew started (mode 1000), its panel closed,
# over 60 s of simulator time. Usage: scripts/bench.sh [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
case "${1:-}" in
  --runs) runs=${2:?--runs needs a number} ;;
  -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "bench: unknown option $1 (try --help)" >&2; exit 2 ;;
esac
bash scripts/setup.sh >/dev/null
command -v valgrind >/dev/null || { echo "bench: valgrind is missing" >&2; exit 1; }
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target plugins baseline tarvox >/dev/null

bin=build/linux/bin/tarvox
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions a cycle of one gauge: callgrind counts only inside the host's cycle of a gauge.
cost() {  # name gauge-dir
  local scn=$work/$1.scn out=$work/$1.callgrind
  printf 'load %s\nset crew mode = 1000\nrun 60s\n' "$1" >"$scn"
  local log
  log=$(valgrind --tool=callgrind --callgrind-out-file="$out" \
          --toggle-collect='host::Host::run_gauge(*' \
          "$bin" fly "$scn" --gauges "$2" --no-sim-root --quiet --no-progress 2>&1) || {
    echo "bench: $1 did not fly:" >&2; echo "$log" >&2; exit 1; }
  local cycles ir
  cycles=$(sed -n 's/.*flight ended at [^ ]* (\([0-9]*\) cycles.*/\1/p' <<<"$log")
  ir=$(sed -n 's/^summary: \([0-9]*\).*/\1/p' "$out")
  [ -n "$cycles" ] && [ -n "$ir" ] || { echo "bench: no count for $1" >&2; exit 1; }
  echo $((ir / cycles))
}

base=$(cost baseline build/linux/test-gauges)
printf '%-14s %12s %8s  %s\n' "gauge" "instr/cycle" "x base" "within 2x"
printf '%-14s %12d %8.2f\n' baseline "$base" 1
over=0
for gau in build/linux/gauges/*.gau; do
  name=$(basename "$gau" .gau)
  c=$(cost "$name" build/linux/gauges)
  ratio=$(awk -v c="$c" -v b="$base" 'BEGIN { printf "%.2f", c / b }')
  ok=$(awk -v r="$ratio" 'BEGIN { print (r <= 2.0) ? "yes" : "NO" }')
  [ "$ok" = yes ] || over=$((over + 1))
  printf '%-14s %12d %8s  %s\n' "$name" "$c" "$ratio" "$ok"
done
echo
"$bin" bench --runs "$runs"
[ $over = 0 ] && echo "every plug-in within twice the baseline's cost" ||
  echo "$over plug-in(s) over twice the baseline's cost"
