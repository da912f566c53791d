#!/usr/bin/env bash
# Which way i386 programs run, and so whether the test command leaves the Wine tests out, is
# decided after the set-up has registered (or found) the emulator. Each case stands a machine
# in with a binfmt_misc folder of its own and a "kernel": a probe that runs an i386 program only
# where the kernel itself does, or where an enabled qemu-i386 entry is in the folder. Writing a
# registration into the folder's register file makes the entry, as the kernel would.
#
# A new machine that refuses i386 programs has no entry before the set-up and one after: the
# decision taken before the set-up would keep the Wine tests in there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in kernel, called by the set-up as its probe.
cat >"$work/probe" <<'EOF'
#!/usr/bin/env bash
dir=$TARVOX_BINFMT_DIR
# A registration written since the last look becomes an entry.
if [ -s "$dir/register" ]; then
  name=$(cut -d: -f2 "$dir/register")
  interp=$(cut -d: -f7 "$dir/register")
  printf 'enabled\ninterpreter %s\nflags: F\n' "$interp" >"$dir/$name"
  : >"$dir/register"
fi
[ "$KERNEL_RUNS_I386" = yes ] && exit 0
for f in "$dir"/*; do
  grep -qx enabled "$f" 2>/dev/null && grep -q '^interpreter .*qemu-i386' "$f" && exit 0
done
exit 1
EOF
chmod +x "$work/probe"
printf '#!/bin/sh\n' >"$work/qemu-i386-static"
chmod +x "$work/qemu-i386-static"

failed=0 passed=0
# case NAME KERNEL_RUNS_I386 ENTRY_BEFORE TEST_ARGS EXPECTED_ANSWER EXPECTED_PLAN
check() {
  local name=$1 kernel=$2 entry=$3 args=$4 answer=$5 plan=$6
  local dir="$work/$name"
  mkdir -p "$dir/binfmt"
  : >"$dir/binfmt/register"
  if [ "$entry" = yes ]; then
    printf 'enabled\ninterpreter /usr/bin/qemu-i386-static\nflags: F\n' >"$dir/binfmt/qemu-i386"
  fi
  local out rc=0
  # shellcheck disable=SC2086
  out=$(KERNEL_RUNS_I386=$kernel TARVOX_BINFMT_DIR="$dir/binfmt" TARVOX_I386_PROBE="$work/probe" \
        TARVOX_QEMU_I386="$work/qemu-i386-static" TARVOX_I386_FILE="$dir/answer" \
        bash "$root/scripts/test.sh" --plan $args 2>&1) || rc=$?
  local got_answer
  got_answer=$(cat "$dir/answer" 2>/dev/null || echo "(none)")
  if [ $rc != 0 ] || [ "$got_answer" != "$answer" ] || ! grep -qF -- "$plan" <<<"$out"; then
    echo "FAILED: $name: exit $rc, answer '$got_answer' (expected '$answer'), plan expected '$plan'; it said:"
    sed 's/^/    /' <<<"$out"
    failed=$((failed + 1))
  else
    echo "ok: $name: $got_answer; $(grep -F -- "$plan" <<<"$out")"
    passed=$((passed + 1))
  fi
}

qemu="$work/qemu-i386-static"
check new-emulating-machine no no "" "emulated $qemu" "the Wine tests left out"
check registered-before no yes "" "emulated /usr/bin/qemu-i386-static" "the Wine tests left out"
check native-kernel yes no "" "native" "the Wine tests in"
check wine-alone-when-asked no no "--wine" "emulated $qemu" "presets linux; the Wine tests alone"

# A set-up that cannot make i386 programs run (registered, and still they do not) stops and
# leaves no answer, not the last machine's.
dir="$work/never-runs"
mkdir -p "$dir/binfmt"
: >"$dir/binfmt/register"
printf 'stale\n' >"$dir/answer"
rc=0
out=$(KERNEL_RUNS_I386=no TARVOX_BINFMT_DIR="$dir/binfmt" TARVOX_I386_PROBE=false \
      TARVOX_QEMU_I386="$qemu" TARVOX_I386_FILE="$dir/answer" \
      bash "$root/scripts/i386.sh" 2>&1 </dev/null) || rc=$?
if [ $rc = 0 ] || [ -e "$dir/answer" ]; then
  echo "FAILED: a set-up that could not run i386 programs exited $rc and left '$(cat "$dir/answer" 2>/dev/null)'; it said:"
  sed 's/^/    /' <<<"$out"
  failed=$((failed + 1))
else
  echo "ok: no-i386: the set-up stops and leaves no answer"
  passed=$((passed + 1))
fi

echo "i386 decision: $passed passed, $failed failed"
[ $failed = 0 ]
