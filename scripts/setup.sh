#!/usr/bin/env bash
# Installs what the project needs from Debian's packages. Safe to run again: it installs only
# what is missing, and registers nothing when i386 programs already run.
#
#   setup.sh          everything the tests need: the native build, the i386 build of the
#                     binary contract, the Windows files (MinGW-w64), their installer (NSIS) and Wine
#                     to run them, and Debian's Chromium with Playwright (npm) for the cockpit page's tests
#   setup.sh --main   only what the main job needs: the native build of the tarvox command
#                     (with its web server for `tarvox serve`), its plug-ins, pictures and
#                     voice pack, spoken by festival, flite and espeak-ng, SQLite for the
#                     logbook and Chart.js for the debrief (no i386 packages, Wine, MinGW or
#                     browser)
#   setup.sh --serve  the main job's packages and the speech recogniser (pocketsphinx and its
#                     US English model, and festival's ked voice for the command benchmark),
#                     so that `tarvox serve` hears the captain's commands
#                     and scenario files may `say` them
#
# The i386 build needs a machine that runs i386 programs: scripts/i386.sh (run last) finds out
# how they run here, registers qemu-user for them where the kernel refuses them, and records the
# answer in build/i386-programs, which the test command, CMake and the Wine tests read.
set -euo pipefail

main=(g++ cmake ninja-build make pkg-config file
      fonts-dejavu-core libstb-dev espeak-ng sox "libsndfile1-dev:$(dpkg --print-architecture)"
      festival festvox-us-slt-hts festvox-kallpc16k flite
      libsqlite3-dev libjs-chart.js)
speech=(libpocketsphinx-dev pocketsphinx-en-us festvox-kdlpc16k libspeexdsp-dev)
tests=(googletest g++-multilib libsndfile1:i386
       g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 clang libclang-rt-14-dev
       valgrind chromium nsis)

case "${1:-}" in
  --main) only_main=1 ;;
  --serve) only_main=2 ;;
  "") only_main=0 ;;
 -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  *) echo "setup: unknown option '$1' (try --help)" >&2; exit 2 ;;
esac

. "$(dirname "$0")/lib/packages.sh"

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

# --- i386 programs: found, registered where need be, and the answer recorded -----------------

bash "$(dirname "$0")/i386.sh"
