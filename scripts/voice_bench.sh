#!/usr/bin/env bash
# How well the voice pack is understood (a benchmark, not a test): speaks the whole phrase
# catalogue as the build does (voicegen, the same voices and channels), hears every file with
# pocketsphinx's general US English model and prints the word error rate per speaker, per
# channel and over all, as Markdown tables (README, "How the crew sounds"). A recogniser is not
# a listener: read the figures as a ranking of voices and channels.
#
#   scripts/voice_bench.sh [--every N] [--show]   N: every Nth phrase only (quicker); --show:
#                                                 each file's words as said and as heard
set -euo pipefail
cd "$(dirname "$0")/.."
every=1
show=()
while [ $# -gt 0 ]; do
  case "$1" in
    --every) every=${2:?--every needs a number}; shift ;;
    --show) show=(--show) ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "voice_bench: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done
bash scripts/setup.sh --serve >/dev/null
cmake --preset linux >/dev/null
cmake --build --preset linux -j 2 --target voicegen speechcheck >/dev/null
bin=build/linux/bin
[ -x $bin/speechcheck ] || { echo "voice_bench: no speechcheck (is libpocketsphinx-dev installed?)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
$bin/voicegen assets/phrases.tsv "$work/pack" --every "$every" --jobs 2 >&2
$bin/voicegen assets/phrases.tsv --manifest --every "$every" > "$work/manifest.tsv"
nice -n 10 $bin/speechcheck "$work/manifest.tsv" "$work/pack" --jobs 2 "${show[@]}"
