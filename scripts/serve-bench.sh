#!/usr/bin/env bash
# The cockpit server under attack, measured (a benchmark, not a test): the page's poll latency
# with no load and under 500 slow connections, and the server's memory after each attack of
# tests/browser/attacks.mjs. Usage: scripts/serve-bench.sh (builds tarvox first).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "serve-bench: unknown option $1 (try --help)" >&2; exit 2 ;;
esac
command -v node >/dev/null || { echo "serve-bench: node is missing (scripts/setup.sh installs it)" >&2; exit 1; }
cmake --preset linux >/dev/null
cmake --build --preset linux -j 2 --target tarvox >/dev/null
export TARVOX=$PWD/build/linux/bin/tarvox
exec node tests/browser/serve-bench.mjs
