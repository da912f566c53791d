#!/usr/bin/env bash
# The long run of the random driver: `tarvox chaos` over every plug-in of the panel, one seed
# after another, until a total of update cycles is reached, with a progress line after each
# seed. Run it on the sanitize build (AddressSanitizer and UndefinedBehaviorSanitizer), under
# nice, in the background: it takes hours.
#
#   chaos-long.sh [--total N] [--ticks T] [--first S] [--jobs J] [--tarvox PATH] [--log FILE]
#     --total   update cycles in all (default 100000000)
#     --ticks   update cycles per seed (default 100000)
#     --first   the first seed (default 1000000); seeds follow one by one
#     --jobs    seeds run at once (default 1)
#     --tarvox  the command to run (default build/sanitize/bin/tarvox)
#     --log     where the progress lines and every fault's report go (default: stdout only)
#
# A seed that fails (a sanitizer's report, a crash, a hang) is written to the log with its
# replay command and the run goes on with the next seeds; the exit status says whether any did.
# Stopped and started again with --first past the last seed reported, it carries on.
set -euo pipefail
cd "$(dirname "$0")/.."

total=100000000 ticks=100000 first=1000000 jobs=1 tarvox=build/sanitize/bin/tarvox log=""
while [ $# -gt 0 ]; do
  case "$1" in
    --total) total=$2; shift 2 ;;
    --ticks) ticks=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --tarvox) tarvox=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "chaos-long: unknown option '$1' (try --help)" >&2; exit 2 ;;
  esac
done
[ -x "$tarvox" ] || { echo "chaos-long: no $tarvox (cmake --preset sanitize && cmake --build --preset sanitize)" >&2; exit 2; }

say() {
  if [ -n "$log" ]; then echo "$*" | tee -a "$log"; else echo "$*"; fi
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
seeds=$(( (total + ticks - 1) / ticks ))
say "chaos-long: $seeds seeds of $ticks update cycles from seed $first on $tarvox, $jobs at once, started $(date -u '+%F %T') UTC"

start=$(date +%s)
done_cycles=0 done_seeds=0 faults=0
# One seed: its own output file, and "seed cycles status" on its last line for the tally.
run_seed() {
  local seed=$1 rc=0
  "$tarvox" chaos --seed "$seed" --seeds 1 --ticks "$ticks" >"$out/$seed.log" 2>&1 || rc=$?
  echo "$rc" >"$out/$seed.rc"
}
tally() {
  local seed=$1 rc cycles
  rc=$(cat "$out/$seed.rc")
  cycles=$(sed -n 's/^seed [0-9]*: \([0-9]*\) update cycles clean.*/\1/p' "$out/$seed.log")
  if [ "$rc" != 0 ] || [ -z "$cycles" ]; then
    faults=$((faults + 1))
    say "chaos-long: FAULT in seed $seed (exit $rc):"
    if [ -n "$log" ]; then sed 's/^/  | /' "$out/$seed.log" | tail -n 80 | tee -a "$log"; else sed 's/^/  | /' "$out/$seed.log" | tail -n 80; fi
    cycles=0
  fi
  rm -f "$out/$seed.log" "$out/$seed.rc"
  done_cycles=$((done_cycles + cycles)) done_seeds=$((done_seeds + 1))
  local s=$(( $(date +%s) - start ))
  local rate=$(( s > 0 ? done_cycles / s : 0 ))
  local eta="?"
  [ "$rate" -gt 0 ] && eta="$(( (seeds - done_seeds) * ticks / rate / 60 )) min"
  say "chaos-long: $(date -u +%T) seed $seed: $done_cycles of $total update cycles, $done_seeds seeds, $faults faults, ${s} s, $rate cycles/s, about $eta left"
}

# A fixed number of seeds: one that fails counts none of its cycles, and the run does not
# make up for it with more.
next=$first
last=$((first + seeds - 1))
pending=()
while [ $next -le $last ] || [ ${#pending[@]} -gt 0 ]; do
  while [ ${#pending[@]} -lt "$jobs" ] && [ $next -le $last ]; do
    run_seed "$next" &
    pending+=("$next:$!")
    next=$((next + 1))
  done
  [ ${#pending[@]} -gt 0 ] || break
  # The oldest seed first, so that the lines come out in seed order.
  entry=${pending[0]}
  pending=("${pending[@]:1}")
  wait "${entry#*:}" || true
  tally "${entry%%:*}"
done
s=$(( $(date +%s) - start ))
say "chaos-long: done: $done_cycles update cycles over $done_seeds seeds (${first} to $((next - 1))) in ${s} s ($((s / 60)) min), $faults faults"
[ $faults = 0 ]
