#!/usr/bin/env bash
# How well the captain's spoken commands are heard (a benchmark, not a test): every command of
# the grammar spoken by six generated voices (festival's slt, kal and ked, flite's rms and awb,
# espeak-ng) at two paces, heard quiet and in pink noise (20 dB below the speech unless --snr
# says otherwise), and sentences that are no command (lines of the phrase catalogue) counted
# when taken for one. Prints Markdown tables (README, "The captain's voice") and the
# recogniser's processor time per utterance, which is what stands between letting go of the
# talk key and the command. Then the ear off that set: other voices (three made higher or
# deeper), a cockpit's drone and crew babble at 20 and 10 dB, 8 kHz and back, -30 dBFS and
# clipping, the one-word commands, phrases next to a command or its opposite ("gear up"), and
# noise alone; one table a condition (--only-conditions: these alone). --voices LIST hears the
# conditions in other voices (ENGINE:VOICE[:CENTS[:PITCH]], comma-separated: "espeak:en-gb-x-rp,
# flite:rms:-200"), a set the ear was not tuned on.
#
#   scripts/command_bench.sh [--snr DB] [--show] [--only-conditions] [--voices LIST]
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
bash scripts/setup.sh --serve >/dev/null
cmake --preset linux >/dev/null
cmake --build --preset linux -j 2 --target commandcheck >/dev/null
bin=build/linux/bin
[ -x $bin/commandcheck ] || { echo "command_bench: no commandcheck (is libpocketsphinx-dev installed?)" >&2; exit 1; }
args=() only=0 voices=()
while [ $# -gt 0 ]; do
  case "$1" in
    --only-conditions) only=1 ;;
    --voices) voices=(--voices "${2:?--voices needs a list}"); shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
if [ $only = 0 ]; then
  nice -n 10 $bin/commandcheck assets/phrases.tsv --jobs 2 "${args[@]}"
  echo
fi
show=()
for a in "${args[@]}"; do [ "$a" = --show ] && show=(--show); done
nice -n 10 $bin/commandcheck assets/phrases.tsv --jobs 2 --conditions "${show[@]}" "${voices[@]}"
