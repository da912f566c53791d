#!/usr/bin/env bash
# The debrief of the whole built-in day, measured (a benchmark, not a test): what writing it adds
# to tarvox fly, making it again from the logbook (tarvox logbook show N --report: the flight
# read back, the debrief built, the page written), and the page opening in Chromium from its
# file until its chart is drawn (the target is under 1 s), and the day as a replay in the
# cockpit's page: opened, then moved to moments at random (the target is p90 under 150 ms).
# Usage: scripts/debrief-bench.sh [--runs N] (builds tarvox first).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
case "${1:-}" in
  --runs) runs=${2:?--runs needs a number} ;;
  -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "debrief-bench: unknown option $1 (try --help)" >&2; exit 2 ;;
esac
cmake --preset linux >/dev/null
cmake --build --preset linux -j 2 --target tarvox >/dev/null
tarvox=$PWD/build/linux/bin/tarvox
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median and the slowest of a command's wall-clock times, in milliseconds.
timed() {  # label command...
  local label=$1 times=()
  shift
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000000)))
  done
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  printf '%-44s median %5d ms, slowest %5d ms (%d runs)\n' "$label" \
    "$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")" "$(tail -1 <<<"$sorted")" "$runs"
}

"$tarvox" fly --quiet --no-progress --logbook "$work/book.sqlite" --report "$work/day.html" >/dev/null
echo "the built-in day: $(stat -c %s "$work/day.html") bytes of page"
timed "tarvox fly" "$tarvox" fly --quiet --no-progress
timed "tarvox fly --report" "$tarvox" fly --quiet --no-progress --report "$work/again.html"
timed "tarvox logbook show 1 --report" "$tarvox" logbook show 1 --logbook "$work/book.sqlite" --report "$work/shown.html"

if [ -d tests/browser/node_modules/playwright-core ] && [ -x /usr/bin/chromium ]; then
  (cd tests/browser && node debrief-bench.mjs "$work/day.html" "$runs")
  "$tarvox" fly --quiet --no-progress --journal "$work/day.jsonl" >/dev/null
  (cd tests/browser && TARVOX="$tarvox" node replay-bench.mjs "$work/day.jsonl" 60)
else
  echo "the page in Chromium: not measured (scripts/setup.sh installs Chromium and Playwright)"
fi
