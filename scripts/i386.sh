#!/usr/bin/env bash
# Finds out how i386 programs run on this machine, makes them run where the kernel refuses them,
# and records the answer for everything that runs after the set-up (scripts/test.sh, CMake, the
# Wine tests), so that none of them has to find it out again on its own.
#
# Where the kernel refuses 32-bit programs ("Exec format error"), i386 programs are run by
# qemu-user: it registers Debian's qemu-i386-static for i386 ELF files through binfmt_misc,
# with the interpreter opened once at registration (flag F), so that every process in every
# folder can start them.
#
# The answer, one line in $TARVOX_I386_FILE (default build/i386-programs in the checkout):
#   native                 the kernel runs them itself
#   emulated INTERPRETER   binfmt_misc hands them to qemu-user (about 12 times slower; Wine
#                          takes minutes a program there)
# Run by scripts/setup.sh; safe to run again. Stand-ins, for the tests of this script:
# $TARVOX_BINFMT_DIR for /proc/sys/fs/binfmt_misc, $TARVOX_I386_PROBE for the command that
# says whether an i386 program runs (by default a tiny one built with gcc -m32), and
# $TARVOX_QEMU_I386 for /usr/bin/qemu-i386-static.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/packages.sh"

binfmt=${TARVOX_BINFMT_DIR:-/proc/sys/fs/binfmt_misc}
answer=${TARVOX_I386_FILE:-$here/../build/i386-programs}
entry=tarvox-i386
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT

# Whether an i386 program runs: builds a tiny one once and runs it.
i386_runs() {
  if [ -n "${TARVOX_I386_PROBE:-}" ]; then
    $TARVOX_I386_PROBE
    return
  fi
  [ -x "$probe_dir/probe" ] ||
    printf 'int main(void) { return 42; }\n' | gcc -m32 -x c - -o "$probe_dir/probe"
  local rc=0
  "$probe_dir/probe" 2>/dev/null || rc=$?
  [ $rc = 42 ]
}

# Which interpreter, if any, binfmt_misc hands i386 programs to.
i386_interpreter() {
  local f
  for f in "$binfmt"/*; do
    [ -f "$f" ] && grep -qx enabled "$f" 2>/dev/null || continue
    grep -q '^interpreter .*qemu-i386' "$f" 2>/dev/null || continue
    sed -n 's/^interpreter //p' "$f"
    return 0
  done
  return 1
}

record() {
  mkdir -p "$(dirname "$answer")"
  echo "$*" >"$answer.new"
  mv "$answer.new" "$answer"
}

need() {
  rm -f "$answer"
  echo "setup: i386 programs cannot run here: $1" >&2
  echo "setup: $2" >&2
  exit 1
}

if i386_runs; then
  if interp=$(i386_interpreter); then
    record emulated "$interp"
    echo "setup: i386 programs run under emulation ($interp, through binfmt_misc)"
  else
    record native
    echo "setup: i386 programs run natively"
  fi
  exit 0
fi

# The kernel refuses them: register qemu-user for them.
qemu=${TARVOX_QEMU_I386:-/usr/bin/qemu-i386-static}
[ -x "$qemu" ] || install_packages qemu-user-static
[ -x "$qemu" ] || need "$qemu is missing after installing qemu-user-static" \
  "install Debian's qemu-user-static by hand and run this again"
if [ ! -e "$binfmt/register" ]; then
  grep -qw binfmt_misc /proc/filesystems ||
    need "this kernel has no binfmt_misc" \
      "use a kernel with CONFIG_BINFMT_MISC or one that runs 32-bit programs (CONFIG_IA32_EMULATION)"
  $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
    need "binfmt_misc is not mounted at $binfmt and mounting it failed" \
      "run this as root (or with sudo), or outside a container that forbids mounts"
fi
if [ -e "$binfmt/$entry" ]; then
  # An entry of ours from an earlier run that no longer works (disabled, or a moved qemu).
  echo -1 | $SUDO tee "$binfmt/$entry" >/dev/null
fi
# i386 ELF executables and shared objects (type 2 or 3, machine 3); the mask ignores the OS ABI
# and ABI version bytes.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf ':%s:M::%s:%s:%s:F' "$entry" "$magic" "$mask" "$qemu" | $SUDO tee "$binfmt/register" \
  >/dev/null 2>&1 ||
  need "registering $qemu with binfmt_misc was refused" \
    "run this as root (or with sudo); in a container, register it on the machine itself"
i386_runs || need "registered $qemu through binfmt_misc, but an i386 program still does not run" \
  "check $binfmt/$entry and that $qemu runs"
record emulated "$qemu"
echo "setup: i386 programs run under emulation ($qemu, registered through binfmt_misc just now)"
