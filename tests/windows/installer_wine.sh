#!/usr/bin/env bash
# The installer under Wine, on a folder standing for the simulator's (fs9.exe, the add-on's panel
# folder with a fixture panel.cfg, a stock gauge) named by the simulator's registry value: the
# silent install puts every file where it belongs and merges panel.cfg; the i386 host flies the
# oxygen test on the installed plug-ins, voices and panel.cfg; a second install changes nothing;
# the restore program gives the aircraft's file back byte for byte; the uninstaller leaves the
# folder as it was. And a read-only panel.cfg: refused with its message, nothing changed. Run
# through wine_test.sh, which sets up the prefix.
#
#   installer_wine.sh <windows build dir> <i386 tarvox> <source dir>
set -uo pipefail

dir=$1 tarvox32=$2 src=$3
: "${WINEPREFIX:?run through wine_test.sh}"
declare -F wine_run >/dev/null || { echo "run through wine_test.sh" >&2; exit 2; }

# The installer's Start-menu entries stay inside the prefix: no menu entries for this machine.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};winemenubuilder.exe=d"

key='HKLM\SOFTWARE\Microsoft\Microsoft Games\Flight Simulator\9.0'
drive="$WINEPREFIX/drive_c"
root="$drive/tarvox-setup-test"
fs9="$root/FS9"
win_root='C:\tarvox-setup-test'
win_fs9="$win_root\\FS9"
panel="$fs9/Aircraft/Zentra747-400/panel/panel.cfg"
backup="$panel.tarvox_backup"
program_dir="$fs9/Tarvox/Zentra 747 Edition"
win_program_dir="$win_fs9\\Tarvox\\Zentra 747 Edition"
fixture="$src/tests/installer/fixtures/gaps_crlf.cfg"
merged="$src/tests/installer/fixtures/gaps_crlf.expected.cfg"
setup="$dir/package/TarvoxSetup.exe"
runner="$dir/wintest/run_and_answer.exe"
report="$root/report.txt"
log="$root/setup.log"

failures=0
case_name=""
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# The installer from the package target, and the i386 host that flies the installed files.
cmake --build "$dir" --target package >/dev/null || { echo "the package target failed" >&2; exit 1; }
[ -f "$setup" ] || { echo "no $setup" >&2; exit 1; }
if [ ! -x "$tarvox32" ]; then
  (cd "$src" && cmake --preset linux32 >/dev/null && cmake --build --preset linux32 --target tarvox) ||
    { echo "the i386 host could not be built" >&2; exit 1; }
fi

fresh_simulator() {
  chmod -R u+w "$root" 2>/dev/null
  rm -rf "$root"
  mkdir -p "$(dirname "$panel")" "$fs9/Gauges" "$fs9/sound"
  printf 'MZ' >"$fs9/fs9.exe"
  printf 'a stock gauge' >"$fs9/Gauges/stock.gau"
  printf 'a stock sound' >"$fs9/sound/stock.wav"
  cp "$fixture" "$panel"
}

# Every file and folder under the simulator's folder with its checksum.
listing() { (cd "$fs9" && find . -type d | sort && find . -type f -exec md5sum {} + | sort -k2); }

# Runs the installer silently (with the registry value set first, in the same Wine program).
install() {  # expected exit code
  rm -f "$report"
  wine_run "$runner" --key "$key" --delete-key --key "$key" --set "EXE Path" REG_SZ "$win_fs9" \
    "$win_root\\report.txt" "Z:${setup//\//\\}" /S "/LOG=$win_root\\setup.log" ||
    fail "run_and_answer failed"
  local got
  got=$(sed -n 's/^exit=//p' "$report" 2>/dev/null)
  [ "$got" = "$1" ] || fail "the installer ended with '$got', not $1"
}
same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
logged() { grep -q "$1" "$log" 2>/dev/null || fail "the log does not say '$1': $(cat "$log" 2>/dev/null)"; }

case_name="silent install through the registry value"
fresh_simulator
before=$(listing)
install 0
for gau in "$dir"/gauges/*.gau; do
  [ -f "$fs9/Gauges/$(basename "$gau")" ] || fail "Gauges/$(basename "$gau") was not installed"
done
for f in layoutrevert.exe panelmerge.exe tarvox747.ini Uninstall.exe; do
  [ -f "$program_dir/$f" ] || fail "$f is not in Tarvox/Zentra 747 Edition"
done
[ "$(cat "$fs9/Gauges/stock.gau")" = "a stock gauge" ] || fail "a stock gauge was touched"
voices=$(find "$fs9/sound/tarvox/747" -name '*.wav' 2>/dev/null | wc -l)
[ "$voices" -gt 0 ] || fail "no voice pack in sound/tarvox/747"
find "$drive" -name 'Restore the Zentra panel.cfg.lnk' | grep -q . || fail "no Start-menu entry"
same "$backup" "$fixture"
same "$panel" "$merged"

case_name="the i386 host flies the oxygen test on the installed files"
flight=$("$tarvox32" fly "$src/tests/scenarios/oxygen_test.scn" --panel "$panel" \
           --gauges "$fs9/Gauges" --sim-root "$fs9" --no-progress --quiet 2>&1) ||
  fail "the flight failed:"$'\n'"$flight"

case_name="a second install changes nothing in panel.cfg"
rm -f "$log"
install 0
same "$backup" "$fixture"
same "$panel" "$merged"

case_name="layoutrevert restores the aircraft's file byte for byte"
wine_run "$runner" "$win_root\\report.txt" "$win_program_dir\\layoutrevert.exe" ||
  fail "run_and_answer failed"
[ "$(cat "$report" 2>/dev/null)" = "exit=0" ] || fail "layoutrevert: $(cat "$report" 2>/dev/null)"
same "$panel" "$fixture"
[ -e "$backup" ] && fail "the backup is still there"

case_name="the uninstaller leaves the folder as it was"
# The uninstaller copies itself away and runs from there: its folder goes once it has ended.
wine_run "$program_dir/Uninstall.exe" /S || fail "the uninstaller failed"
waited=0
while [ -e "$fs9/Tarvox" ] && [ $waited -lt $((120 * TARVOX_WINE_SCALE)) ]; do
  sleep 1
  waited=$((waited + 1))
done
after=$(listing)
[ "$after" = "$before" ] || fail "the folder differs:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
find "$drive" -name 'Restore the Zentra panel.cfg.lnk' | grep -q . && fail "the Start-menu entry is still there"

case_name="read-only panel.cfg: a clear message, nothing changed"
fresh_simulator
rm -f "$log"
chmod a-w "$panel"  # how Wine keeps the read-only attribute
before=$(listing)
install 4
logged "read-only"
[ "$(listing)" = "$before" ] || fail "the folder was changed"

chmod -R u+w "$root"
rm -rf "$root"
# Leave the kept prefix as it was found: the key removed.
wine_run "$runner" --key "$key" --delete-key || fail "removing the key failed"
if [ $failures -gt 0 ]; then
  echo "installer under Wine: $failures failure(s)" >&2
  exit 1
fi
echo "installer under Wine: every case as expected"
