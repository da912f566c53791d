#!/usr/bin/env bash
# Builds the Windows files and runs them under Wine, headless, from the Linux test run.
#
#   wine_test.sh build <source dir> <windows build dir> [panelgen] [only plug-ins ;-list]
#   wine_test.sh <what> <windows build dir>
#     what: prefix        find out whether Wine runs here, and make the Wine prefix
#                         (<windows build dir>/wine) if there is none; where Wine cannot run,
#                         it says why in <windows build dir>/wine.unavailable and reports
#                         itself skipped, and so does every test below that runs Wine
#           files         the files as PE32 i386 images: exports and imported DLLs
#           gauges        every plug-in loaded as the simulator would, its bitmaps compared with
#                         its panel description, and the oxygen panel driven
#           clicks        remote clicks into docked and undocked panel windows
#           keys          keystrokes to the focused window
#           warning_box   the restore program's warning box, inspected in its own process
#           layoutrevert  the restore program against Wine's registry and real files
#           package       the archive a user unpacks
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
export WINEPREFIX="$dir/wine"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installers, and English texts in the system's dialogs.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C
unset DISPLAY WAYLAND_DISPLAY

# A Windows path for a file under the build folder, through Wine's Z: drive.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Every Wine program gets a time limit: a program that hangs fails its test.
wine_run() { timeout 300 wine "$@"; }

# CTest reports a test that exits with this code as skipped.
skip_code=77
unavailable="$dir/wine.unavailable"

# Whether Wine can run programs on this machine, found out within a short time of its own.
# Where the kernel cannot run i386 programs itself and qemu-user runs them, Wine's loader
# spins without ever making its prefix folder, so a Wine that has not made the folder (or run
# a program, where the prefix exists) within the limit is taken as one that cannot run here.
probe_limit=45
probe() {
  rm -f "$unavailable"
  local why=""
  if ! command -v wine >/dev/null 2>&1; then
    why="wine is not installed"
  elif [ -f "$WINEPREFIX/system.reg" ]; then
    timeout "$probe_limit" wine cmd /c exit >/dev/null 2>&1 ||
      why="Wine did not run a program within ${probe_limit} s"
  else
    rm -rf "$WINEPREFIX"
    timeout 300 wine wineboot -i >/dev/null 2>&1 &
    local boot=$! waited=0
    while [ ! -d "$WINEPREFIX" ] && kill -0 $boot 2>/dev/null && [ $waited -lt $probe_limit ]; do
      sleep 1
      waited=$((waited + 1))
    done
    if [ ! -d "$WINEPREFIX" ]; then
      kill $boot 2>/dev/null || true
      wineserver -k >/dev/null 2>&1 || true
      wait $boot 2>/dev/null || true
      why="Wine did not start within ${probe_limit} s"
    elif ! wait $boot || [ ! -f "$WINEPREFIX/system.reg" ]; then
      why="Wine started but could not make its prefix"
    fi
  fi
  if [ -n "$why" ]; then
    if [ -f /proc/sys/fs/binfmt_misc/tarvox-i386 ] || grep -qs 'qemu-i386' /proc/sys/fs/binfmt_misc/*; then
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
ensure_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    wine_run wineboot -i
  fi
  wine_run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
  wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
  wineserver -w
}

case "$what" in
  prefix)
    probe || skip_without_wine
    ensure_prefix
    echo "prefix: $WINEPREFIX"
    ;;

  files)
    objdump=i686-w64-mingw32-objdump
    status=0
    # The DLLs every copy of Windows has; anything else would have to be shipped.
    system_dlls='^(KERNEL32|USER32|GDI32|ADVAPI32|msvcrt)\.dll$'
    shopt -s nullglob
    gaus=("$dir"/gauges/*.gau)
    [ ${#gaus[@]} -gt 0 ] || { echo "no .gau files in $dir/gauges" >&2; exit 1; }
    for f in "${gaus[@]}" "$dir/bin/layoutrevert.exe"; do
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
      else
        grep -q 'Subsystem[[:space:]]*00000002' <<<"$info" ||
          { echo "$name: not a program without a console" >&2; status=1; }
      fi
    done
    [ $status = 0 ] && echo "files: ${#gaus[@]} plug-ins and layoutrevert.exe as expected"
    exit $status
    ;;

  gauges)
    skip_without_wine
    [ -f "$WINEPREFIX/system.reg" ] || ensure_prefix
    cd "$dir/wintest"
    panels=$(cd "$here/../../assets/panels" && pwd)
    wine_run ./gauge_check.exe "$(winpath "$dir/gauges")" "$(winpath "$panels")"
    ;;

  clicks | keys)
    skip_without_wine
    [ -f "$WINEPREFIX/system.reg" ] || ensure_prefix
    cd "$dir/wintest"
    wine_run ./remote_check.exe clicker.gau "$what"
    ;;

  warning_box)
    skip_without_wine
    [ -f "$WINEPREFIX/system.reg" ] || ensure_prefix
    cd "$dir/wintest"
    wine_run ./warning_box_check.exe
    ;;

  layoutrevert)
    skip_without_wine
    [ -f "$WINEPREFIX/system.reg" ] || ensure_prefix
    exec "$here/layoutrevert_wine.sh" "$dir"
    ;;

  package)
    rm -rf "$dir/package"
    cmake --build "$dir" --target package
    zip=$(ls "$dir"/package/*.zip)
    listing=$(cd "$dir" && cmake -E tar tf "$zip" | grep -v '/$' | sort)
    expected=$( (for f in "$dir"/gauges/*.gau; do echo "Gauges/$(basename "$f")"; done
                 echo "Tarvox/Zentra 747 Edition/layoutrevert.exe") | sort)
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
    echo "package: $(basename "$zip") holds $(wc -l <<<"$listing") files as a user copies them"
    ;;

  *)
    echo "wine_test.sh: unknown test '$what'" >&2
    exit 2
    ;;
esac
