#!/usr/bin/env bash
# Installs what the project needs from Debian's packages. Safe to run again: it installs only
# what is missing, and registers nothing when i386 programs already run.
#
#   setup.sh          everything the tests need: the native build, the i386 build of the
#                     binary contract, the Windows files (MinGW-w64), their installer (NSIS) and Wine
#                     to run them, and Debian's Chromium with Playwright (npm) for the cockpit page's tests
#   setup.sh --main   only what the main job needs: the native build of the tarvox command
#                     (with its web server for `tarvox serve`), its plug-ins, pictures and
#                     voice pack, spoken by festival, flite and espeak-ng (no i386 packages, Wine,
#                     MinGW or browser)
#   setup.sh --serve  the main job's packages and the speech recogniser (pocketsphinx and its
#                     US English model, and festival's ked voice for the command benchmark),
#                     so that `tarvox serve` hears the captain's commands
#                     and scenario files may `say` them
#
# The i386 build needs a machine that runs i386 programs. Where the kernel refuses 32-bit
# programs ("Exec format error"), i386 programs are run by qemu-user: it registers Debian's
# qemu-i386-static for i386 ELF files through binfmt_misc, with the interpreter opened once at
# registration (flag F), so that every process in every folder can start them. Wine does not
# start under that emulation; its tests report themselves skipped.
set -euo pipefail

main=(g++ cmake ninja-build make pkg-config file
      fonts-dejavu-core libstb-dev espeak-ng sox "libsndfile1-dev:$(dpkg --print-architecture)"
      festival festvox-us-slt-hts festvox-kallpc16k flite)
speech=(libpocketsphinx-dev pocketsphinx-en-us festvox-kdlpc16k)
tests=(googletest g++-multilib libsndfile1:i386
       g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 clang libclang-rt-14-dev
       valgrind chromium nsis)

case "${1:-}" in
  --main) only_main=1 ;;
  --serve) only_main=2 ;;
  "") only_main=0 ;;
 -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "setup: unknown option '$1' (try --help)" >&2; exit 2 ;;
esac

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}" >&2
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
     ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
}

if [ $only_main = 1 ]; then
  install_packages "${main[@]}"
  exit 0
elif [ $only_main = 2 ]; then
  install_packages "${main[@]}" "${speech[@]}"
  exit 0
fi
install_packages "${main[@]}" "${speech[@]}" "${tests[@]}"

# --- the browser tests: Playwright from npm, driving Debian's Chromium (no browser download) -----

command -v node >/dev/null || install_packages nodejs
command -v npm >/dev/null || install_packages npm
node_major=$(node -p 'process.versions.node.split(".")[0]')
[ "$node_major" -ge 20 ] ||
  echo "setup: Node.js $(node --version) is older than the 20 that Playwright asks for; the browser tests may fail" >&2
browser=$(cd "$(dirname "$0")/../tests/browser" && pwd)
# Installed again only when the lock file changed since the last install.
if ! cmp -s "$browser/package-lock.json" "$browser/node_modules/.tarvox-installed" 2>/dev/null; then
  echo "setup: installing Playwright for the browser tests (npm ci in tests/browser)" >&2
  (cd "$browser" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$browser/package-lock.json" "$browser/node_modules/.tarvox-installed"
fi

# --- i386 programs -----------------------------------------------------------------------------

binfmt=/proc/sys/fs/binfmt_misc
entry=tarvox-i386
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT

# Builds a tiny i386 program once and says whether it runs.
i386_runs() {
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

need() {
  echo "setup: i386 programs cannot run here: $1" >&2
  echo "setup: $2" >&2
  exit 1
}

if i386_runs; then
  if interp=$(i386_interpreter); then
    echo "setup: i386 programs run under emulation ($interp, through binfmt_misc)"
  else
    echo "setup: i386 programs run natively"
  fi
  exit 0
fi

# The kernel refuses them: register qemu-user for them.
install_packages qemu-user-static
qemu=/usr/bin/qemu-i386-static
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
echo "setup: i386 programs run under emulation ($qemu, registered through binfmt_misc just now)"
