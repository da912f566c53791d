#!/usr/bin/env bash
# Builds everything and runs every test: the frame, the host, each plug-in through the
# emulated host, the scenario files, and the Windows files under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)"
ctest --preset linux -j "$(nproc)" "$@"
