#!/usr/bin/env bash
# Builds the plug-ins and the emulated host, then flies the built-in flight and prints its
# timeline. Extra arguments go to `tarvox fly` (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target plugins panel_bitmaps tarvox >/dev/null
exec build/linux/bin/tarvox fly "$@"
