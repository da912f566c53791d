#!/usr/bin/env bash
# Builds the Windows files and runs them under Wine, headless, from the Linux test run.
#
#   wine_test.sh build <source dir> <windows build dir> [panelgen] [only plug-ins ;-list]
#   wine_test.sh <what> <windows build dir>
#   wine_test.sh installer <windows build dir> <i386 tarvox> <source dir>
#     what: prefix        find out whether Wine runs here, make the Wine prefix if there is
#                         none, and start its wine server for the tests that follow; where
#                         Wine cannot run, it says why in <windows build dir>/wine.unavailable
#                         and reports itself skipped, and so does every test below that runs
#                         Wine
#           files         the files as PE32 i386 images: exports, imported DLLs, subsystems
#           gauges        every plug-in loaded as the simulator would, its bitmaps compared with
#                         its panel description, and the oxygen panel driven
#           clicks        remote clicks into docked and undocked panel windows
#           keys          keystrokes to the focused window
#           remote        both in one program (one Wine program started instead of two)
#           warning_box   the restore program's warning box, inspected in its own process
#           layoutrevert  the restore program against Wine's registry and real files
#           installer     TarvoxSetup.exe silently into a folder standing for the simulator's,
#                         the installed files flown in the i386 host, restored and uninstalled
#           package       the archive a user unpacks, and the installer beside it
#           stop          end the wine server and Windows' services (the last Wine test;
#                         kept running for the next run when $TARVOX_WINE_KEEP is 1)
#
# The prefix is made once and kept, outside the build (a new build or a fresh clone finds it
# ready): $TARVOX_WINE_PREFIX, else ~/.cache/tarvox/wine (under $XDG_CACHE_HOME when set). Its
# wine server is started persistent with no time limit (`wineserver -p`): Windows' services
# start once and stay for every test program (with any limit, Wine ends them a second after the
# last program, and the next one starts them again: minutes under emulation), until the stop
# step ends them. Where i386 programs run under qemu-user emulation, Wine starts a program in
# minutes rather than seconds: every time limit is multiplied by $TARVOX_WINE_SCALE (10 there,
# else 1).
set -euo pipefail

what=$1
here=$(cd "$(dirname "$0")" && pwd)

if [ "$what" = build ]; then
  src=$2 dir=$3 panelgen=${4:-} only=${5:-}
  args=(--preset windows -B "$dir" "-DTARVOX_ONLY_PLUGINS=$only")
  [ -n "$panelgen" ] && args+=("-DTARVOX_PANELGEN=$panelgen")
  cd "$src"
  cmake "${args[@]}"
  cmake --build "$dir" --parallel 2
  exit 0
fi

# The prefix may be made before the build has made its folder.
[ "$what" = prefix ] && mkdir -p "$2"
dir=$(cd "$2" && pwd)
export WINEPREFIX=${TARVOX_WINE_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvox/wine}
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installers, and English texts in the system's dialogs.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C
unset DISPLAY WAYLAND_DISPLAY

# A Windows path for a file under the build folder, through Wine's Z: drive.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# i386 programs under qemu-user: the set-up's answer, handed on by CTest (TARVOX_I386), else
# read from the file the set-up leaves in the checkout.
if [ -z "${TARVOX_I386:-}" ]; then
  TARVOX_I386=native
  [ -f "$here/../../build/i386-programs" ] && read -r TARVOX_I386 _ <"$here/../../build/i386-programs"
fi
emulated() { [ "$TARVOX_I386" = emulated ]; }
if [ -z "${TARVOX_WINE_SCALE:-}" ]; then
  if emulated; then TARVOX_WINE_SCALE=10; else TARVOX_WINE_SCALE=1; fi
fi
export TARVOX_WINE_SCALE  # the test programs scale their own waits by it too

# Every Wine program gets a time limit: a program that hangs fails its test.
wine_limit=$((300 * TARVOX_WINE_SCALE))
# Windows' services start with the first program of the server's session and outlive it, with
# that program's descriptors: its output goes through a file, not the test's own output (which
# CTest would wait on until the services end), and descriptor 9, the prefix's lock, is not
# handed on.
wine_run() {
  local out rc=0
  out=$(mktemp)
  timeout "$wine_limit" wine "$@" </dev/null >"$out" 2>&1 9>&- || rc=$?
  cat "$out"
  rm -f "$out"
  return $rc
}
export -f wine_run
export wine_limit

# One user of the prefix at a time (another checkout's tests may share it): taken for the
# whole of a step that runs Wine. The steps that only read files take none, so they never wait
# for a prefix being made (over half an hour under emulation).
lock_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
}

# The prefix's server, kept running between the programs of the tests; a server already
# running for the prefix stays as it is.
keep_server() {
  wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
}

# CTest reports a test that exits with this code as skipped.
skip_code=77
unavailable="$dir/wine.unavailable"

# The wine server writes the registry into the prefix's files some 30 s after a change, or when
# it ends, not when the program that changed it ends: where wineboot returns in seconds (i386
# run natively), its files come later. Waits for them, a limit of its own.
registry_saved() {
  local waited=0
  while [ ! -f "$WINEPREFIX/system.reg" ] && [ $waited -lt $((90 * TARVOX_WINE_SCALE)) ]; do
    sleep 1
    waited=$((waited + 1))
  done
  [ -f "$WINEPREFIX/system.reg" ]
}

# Whether Wine can run programs on this machine, found out within a short time of its own.
# Where the kernel cannot run i386 programs itself and qemu-user runs them, Wine's loader
# spins without ever making its prefix folder, so a Wine that has not made the folder (or run
# a program, where the prefix exists) within the limit is taken as one that cannot run here.
probe_limit=$((45 * TARVOX_WINE_SCALE))
ready="$WINEPREFIX/.tarvox-ready"
probe() {
  rm -f "$unavailable"
  local why=""
  if ! command -v wine >/dev/null 2>&1; then
    why="wine is not installed"
  elif [ -f "$ready" ] || { [ -f "$WINEPREFIX/system.reg" ] && settings_present; }; then
    # Made whole and set up by an earlier run: the tests find out soon enough if it broke.
    :
  elif [ -f "$WINEPREFIX/system.reg" ]; then
    timeout "$probe_limit" wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- ||
      why="Wine did not run a program within ${probe_limit} s"
  else
    rm -rf "$WINEPREFIX"
    timeout "$wine_limit" wine wineboot -i </dev/null >/dev/null 2>&1 9>&- &
    local boot=$! waited=0
    while [ ! -d "$WINEPREFIX" ] && kill -0 $boot 2>/dev/null && [ $waited -lt $probe_limit ]; do
      sleep 1
      waited=$((waited + 1))
    done
    if [ ! -d "$WINEPREFIX" ]; then
      kill $boot 2>/dev/null || true
      wineserver -k >/dev/null 2>&1 9>&- || true
      wait $boot 2>/dev/null || true
      why="Wine did not start within ${probe_limit} s"
    else
      # wineboot may end with an error while Windows' services are still setting up the
      # prefix; what counts is the prefix it leaves.
      wait $boot || true
      registry_saved || why="Wine started but could not make its prefix"
    fi
  fi
  if [ -n "$why" ]; then
    if emulated; then
      why="$why (i386 programs run under qemu-user emulation here, and Wine does not start under it)"
    fi
    echo "$why" >"$unavailable"
    return 1
  fi
  return 0
}

# A test that runs Wine is skipped, with the reason, where the probe found Wine cannot run.
skip_without_wine() {
  if [ -f "$unavailable" ]; then
    echo "SKIPPED: Wine cannot run here: $(cat "$unavailable")"
    exit $skip_code
  fi
}

# The prefix: made once, then kept. Windows without a display use the null graphics driver;
# crashes print a backtrace and end the program instead of waiting on a dialog nobody sees.
# The prefix's settings, read from its registry file without starting Wine.
graphics_set() { grep -qs '^"Graphics"="null"' "$WINEPREFIX/user.reg"; }
crash_dialog_set() { grep -qs '^"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg"; }
settings_present() { graphics_set && crash_dialog_set; }

# Each setting is written only when the prefix lacks it: every Wine program started costs
# minutes under emulation.
ensure_prefix() {
  [ -f "$ready" ] && return 0
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    keep_server
    wine_run wineboot -i || true
    registry_saved || { echo "Wine could not make its prefix in $WINEPREFIX" >&2; exit 1; }
  fi
  keep_server
  local written=0
  graphics_set || {
    wine_run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
    written=1
  }
  crash_dialog_set || {
    wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
    written=1
  }
  if [ $written = 1 ]; then
    # Windows' services (the desktop among them) started without a graphics driver: they end
    # with this server and start again, with the null driver, for the first program after it.
    wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
    keep_server
  fi
  touch "$ready"
}

# Before a test's programs: the prefix whole, its server running.
prepare() {
  skip_without_wine
  lock_prefix
  ensure_prefix
  keep_server
}

case "$what" in
  prefix)
    lock_prefix
    probe || skip_without_wine
    ensure_prefix
    keep_server
    echo "prefix: $WINEPREFIX (time limits x$TARVOX_WINE_SCALE; its server and services stay up until the stop step)"
    ;;

  stop)
    lock_prefix
    if [ "${TARVOX_WINE_KEEP:-0}" = 1 ]; then
      echo "stop: the wine server of $WINEPREFIX is kept running (TARVOX_WINE_KEEP=1)"
    else
      wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
      echo "stop: the wine server of $WINEPREFIX has ended"
    fi
    ;;

  files)
    objdump=i686-w64-mingw32-objdump
    status=0
    # The DLLs every copy of Windows has; anything else would have to be shipped.
    system_dlls='^(KERNEL32|USER32|GDI32|ADVAPI32|msvcrt)\.dll$'
    shopt -s nullglob
    gaus=("$dir"/gauges/*.gau)
    [ ${#gaus[@]} -gt 0 ] || { echo "no .gau files in $dir/gauges" >&2; exit 1; }
    for f in "${gaus[@]}" "$dir/bin/layoutrevert.exe" "$dir/bin/panelmerge.exe"; do
      name=$(basename "$f")
      info=$("$objdump" -p "$f")
      grep -q '^Magic[[:space:]]*010b' <<<"$info" || { echo "$name: not PE32" >&2; status=1; }
      "$objdump" -f "$f" | grep -q 'file format pei-i386' || { echo "$name: not i386" >&2; status=1; }
      while read -r dll; do
        [[ "$dll" =~ $system_dlls ]] || { echo "$name: imports $dll" >&2; status=1; }
      done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$info")
      if [[ "$name" == *.gau ]]; then
        exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$info" |
                  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
        [ "$exports" = "ImportTable Linkage " ] ||
          { echo "$name: exports '$exports', not exactly Linkage and ImportTable" >&2; status=1; }
        sed -n '/^Characteristics/,/^$/p' <<<"$info" | grep -q '^[[:space:]]*DLL$' ||
          { echo "$name: not a DLL" >&2; status=1; }
      elif [ "$name" = panelmerge.exe ]; then
        # The installer's helper, run hidden by the installer or by hand from a console.
        grep -q 'Subsystem[[:space:]]*00000003' <<<"$info" ||
          { echo "$name: not a console program" >&2; status=1; }
      else
        grep -q 'Subsystem[[:space:]]*00000002' <<<"$info" ||
          { echo "$name: not a program without a console" >&2; status=1; }
      fi
    done
    [ $status = 0 ] && echo "files: ${#gaus[@]} plug-ins, layoutrevert.exe and panelmerge.exe as expected"
    exit $status
    ;;

  gauges)
    prepare
    cd "$dir/wintest"
    panels=$(cd "$here/../../assets/panels" && pwd)
    wine_run ./gauge_check.exe "$(winpath "$dir/gauges")" "$(winpath "$panels")"
    ;;

  clicks | keys | remote)
    prepare
    cd "$dir/wintest"
    [ "$what" = remote ] && what=all
    wine_run ./remote_check.exe clicker.gau "$what"
    ;;

  warning_box)
    prepare
    cd "$dir/wintest"
    wine_run ./warning_box_check.exe
    ;;

  layoutrevert)
    prepare
    exec "$here/layoutrevert_wine.sh" "$dir"
    ;;

  installer)
    prepare
    exec "$here/installer_wine.sh" "$dir" "${3:?the i386 tarvox}" "${4:?the source folder}"
    ;;

  package)
    rm -rf "$dir/package"
    cmake --build "$dir" --target package
    zip=$(ls "$dir"/package/*.zip)
    listing=$(cd "$dir" && cmake -E tar tf "$zip" | grep -v '/$' | sort)
    expected=$( (for f in "$dir"/gauges/*.gau; do echo "Gauges/$(basename "$f")"; done
                 echo "Tarvox/Zentra 747 Edition/layoutrevert.exe"
                 echo "Tarvox/Zentra 747 Edition/panelmerge.exe") | sort)
    if [ "$listing" != "$expected" ]; then
      echo "archive holds:"$'\n'"$listing"$'\n'"expected:"$'\n'"$expected" >&2
      exit 1
    fi
    # The files a user gets are stripped of the debugging information the build keeps.
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    (cd "$unpacked" && cmake -E tar xf "$zip")
    for f in "$unpacked"/Gauges/*.gau; do
      if i686-w64-mingw32-objdump -h "$f" | grep -q '\.debug_info'; then
        echo "$(basename "$f"): not stripped" >&2
        exit 1
      fi
    done
    # The installer, made by the same target from the same files: a PE32 i386 program with a
    # window of its own.
    setup="$dir/package/TarvoxSetup.exe"
    [ -f "$setup" ] || { echo "the package target made no TarvoxSetup.exe" >&2; exit 1; }
    info=$(i686-w64-mingw32-objdump -p "$setup")
    grep -q '^Magic[[:space:]]*010b' <<<"$info" && grep -q 'Subsystem[[:space:]]*00000002' <<<"$info" ||
      { echo "TarvoxSetup.exe is not a PE32 Windows program" >&2; exit 1; }
    echo "package: $(basename "$zip") holds $(wc -l <<<"$listing") files as a user copies them; TarvoxSetup.exe beside it"
    ;;

  *)
    echo "wine_test.sh: unknown test '$what'" >&2
    exit 2
    ;;
esac
