#!/usr/bin/env bash
# The live cockpit's speed in a real browser (a benchmark, not a test): click on a panel to its
# redrawn picture (median, p90) with one tab at 1x, and the server's processor share and memory
# with none, one and ten tabs open. Needs the test set-up (Chromium and Playwright).
# Usage: scripts/bench-cockpit.sh [--clicks N] [--seconds S]
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
bash scripts/setup.sh >/dev/null
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target tarvox >/dev/null
cd tests/browser
TARVOX=../../build/linux/bin/tarvox exec node bench.mjs "$@"
