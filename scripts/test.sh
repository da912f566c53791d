#!/usr/bin/env bash
# Builds everything and runs every test:
#   - the native build (preset linux): the frame, the host, each plug-in through the emulated
#     host, the scenario files, the restore program; and the Windows files (preset windows):
#     their imports, exports and archive, and the files themselves under Wine where Wine runs;
#   - the i386 build (preset linux32): the ELF32 plug-ins of the binary contract (records,
#     symbols, loader), and every scenario flown on the Windows files in the i386 host, whose
#     journals must match the ELF32 plug-ins' line for line;
#   - the sanitize build (preset sanitize): every plug-in under the random driver with
#     AddressSanitizer and UndefinedBehaviorSanitizer, a bounded number of seeds.
# Extra arguments go to every ctest run (say -R NAME).
#
# Where i386 programs run under qemu-user emulation, Wine takes minutes for each program it
# starts, and the Wine tests (label "wine") would take the test command past an hour: they are
# left out there, and `scripts/test.sh --wine` runs them alone (the native build, the Windows
# files, then the Wine tests; the first run also makes the Wine prefix, which is kept). Which
# way i386 programs run is the set-up's answer (build/i386-programs), read after the set-up has
# run: on a new machine it is the set-up that registers the emulator in the first place.
# `scripts/test.sh --plan` runs the set-up and says what would run, without building.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=(linux linux32 sanitize)
wine_filter=()
wine_note=""
plan=0
while [ $# -gt 0 ]; do
  case "$1" in
    --wine) shift; presets=(linux) wine_filter=(-L wine) ;;
    --plan) shift; plan=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
bash scripts/setup.sh
i386_file=${TARVOX_I386_FILE:-build/i386-programs}
read -r i386 _ <"$i386_file" ||
  { echo "test: the set-up left no answer in $i386_file on how i386 programs run" >&2; exit 1; }
if [ "$i386" = emulated ] && [ ${#wine_filter[@]} = 0 ]; then
  wine_filter=(-LE wine)
  wine_note="test: the Wine tests were left out: i386 programs are emulated here, where Wine takes minutes a program and the Wine tests over an hour; 'bash scripts/test.sh --wine' runs them alone"
fi
if [ $plan = 1 ]; then
  echo "test: i386 programs run $([ "$i386" = emulated ] && echo "under emulation" || echo natively) here"
  echo "test: presets ${presets[*]}; the Wine tests $(
    if [ "${wine_filter[*]}" = "-LE wine" ]; then echo "left out"
    elif [ "${wine_filter[*]}" = "-L wine" ]; then echo "alone"
    else echo "in"; fi)"
  exit 0
fi
# build/linux was the i386 build before the native one took its place: start it afresh.
if grep -qs 'linux-i386.cmake' build/linux/CMakeCache.txt; then rm -rf build/linux; fi
jobs=$(nproc)
status=0 passed=0 failed=0 skipped=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset $preset >/dev/null
  cmake --build --preset $preset -j "$jobs"
  filter=()
  [ $preset = linux ] && filter=("${wine_filter[@]}")
  ctest --preset $preset -j "$jobs" "${filter[@]}" "$@" | tee "$log" || status=1
  # CTest's summary: "N% tests passed, F tests failed out of T", skipped ones counted as passed.
  if summary=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1) && [ -n "$summary" ]; then
    read -r f _ _ _ _ t <<<"$summary"
    s=$(grep -c '\*\*\*Skipped' "$log" || true)
    failed=$((failed + f)) skipped=$((skipped + s)) passed=$((passed + t - f - s))
  fi
done
[ -n "$wine_note" ] && echo "$wine_note"
if [ -f build/windows/wine.unavailable ]; then
  echo "test: the Wine tests were skipped: $(cat build/windows/wine.unavailable)"
fi
echo "all: $passed passed, $failed failed, $skipped skipped"
exit $status
