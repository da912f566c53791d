#!/usr/bin/env bash
# Builds the plug-ins and the emulated host natively for this machine, then flies the built-in
# flight and prints its timeline. Extra arguments go to `tarvox fly` (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
# build/linux was the i386 build before the native one took its place: start it afresh.
if grep -qs 'linux-i386.cmake' build/linux/CMakeCache.txt; then rm -rf build/linux; fi
bash scripts/setup.sh "${TARVOX_SETUP:---main}"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target plugins panel_bitmaps tarvox >/dev/null
exec build/linux/bin/tarvox "${TARVOX_COMMAND:-fly}" "$@"
