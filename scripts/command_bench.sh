#!/usr/bin/env bash
# How well the captain's spoken commands are heard (a benchmark, not a test): every command of
# the grammar spoken by six generated voices (festival's slt, kal and ked, flite's rms and awb,
# espeak-ng) at two paces, heard quiet and in pink noise (20 dB below the speech unless --snr
# says otherwise), and sentences that are no command (lines of the phrase catalogue) counted
# when taken for one. Prints Markdown tables (README, "The captain's voice") and the
# recogniser's processor time per utterance, which is what stands between letting go of the
# talk key and the command.
#
#   scripts/command_bench.sh [--snr DB] [--show]
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
bash scripts/setup.sh --serve >/dev/null
cmake --preset linux >/dev/null
cmake --build --preset linux -j 2 --target commandcheck >/dev/null
bin=build/linux/bin
[ -x $bin/commandcheck ] || { echo "command_bench: no commandcheck (is libpocketsphinx-dev installed?)" >&2; exit 1; }
nice -n 10 $bin/commandcheck assets/phrases.tsv --jobs 2 "$@"
