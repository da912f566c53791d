#!/usr/bin/env bash
# Builds as scripts/fly.sh does, with the speech recogniser too (setup.sh --serve), then flies
# by hand: `tarvox serve` puts the crew's panels, voices and timeline in a web page at
# http://127.0.0.1:8747/, where the captain may also speak his commands (push to talk). Extra
# arguments go to `tarvox serve` (a scenario file, --port N, --pause, --speed X; try
# `tarvox --help`).
set -euo pipefail
TARVOX_SETUP=--serve TARVOX_COMMAND=serve exec bash "$(dirname "$0")/fly.sh" "$@"
