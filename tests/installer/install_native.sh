#!/usr/bin/env bash
# The installation step as a person's machine runs it, natively: panelmerge installs the crew
# into a folder standing for the simulator's, the host flies the oxygen test scenario on the
# installed plug-ins with the installed panel.cfg, and the restore gives the aircraft's file back
# byte for byte. Then the faults a person meets: each refused, nothing changed.
#
#   install_native.sh <panelmerge> <tarvox> <gauges dir> <source dir>
set -uo pipefail

panelmerge=$1 tarvox=$2 gauges=$3 src=$4
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
sim="$work/FS9"
panel_dir="$sim/Aircraft/Zentra747-400/panel"
panel="$panel_dir/panel.cfg"
backup="$panel.tarvox_backup"
fixture="$src/tests/installer/fixtures/gaps_crlf.cfg"
merged="$src/tests/installer/fixtures/gaps_crlf.expected.cfg"

failures=0
case_name=""
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# A simulator folder with fs9.exe, the add-on's panel folder and the fixture as its panel.cfg,
# and the crew's plug-ins in Gauges as the installer copies them.
fresh_simulator() {
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$sim"
  mkdir -p "$panel_dir" "$sim/Gauges"
  printf 'MZ' >"$sim/fs9.exe"
  cp "$fixture" "$panel"
  cp "$gauges"/*.gau "$sim/Gauges/"
}

out=""
code=0
run() {  # command, then expected exit code
  code=0
  out=$("$panelmerge" "$1" "$sim" 2>&1) || code=$?
  [ "$code" = "$2" ] || fail "panelmerge $1 ended with $code, not $2: $out"
}
says() { [[ "$out" == *"$1"* ]] || fail "the message does not say '$1': $out"; }
same() { cmp -s "$1" "$2" || fail "$1 is not $2"; }
absent() { [ ! -e "$1" ] || fail "$1 is there"; }

case_name="installs: the backup is the aircraft's file, panel.cfg the merged one"
fresh_simulator
run install 0
says "Tarvox Oxygen Test as Window"
same "$backup" "$fixture"
same "$panel" "$merged"
absent "$panel.tarvox_new"

case_name="the host flies the oxygen test on the installed files"
flight=$("$tarvox" fly "$src/tests/scenarios/oxygen_test.scn" --panel "$panel" \
           --gauges "$sim/Gauges" --no-progress --quiet 2>&1) ||
  fail "the flight failed:"$'\n'"$flight"

case_name="a second install changes nothing"
run install 0
says "already holds"
same "$backup" "$fixture"
same "$panel" "$merged"

case_name="the restore gives the aircraft's file back byte for byte"
run restore 0
same "$panel" "$fixture"
absent "$backup"

case_name="read-only panel.cfg: refused, nothing changed"
chmod a-w "$panel"
run install 4
says "read-only"
says "Nothing was changed."
same "$panel" "$fixture"
absent "$backup"
chmod u+w "$panel"

case_name="a backup already there is kept and named"
printf 'an earlier backup' >"$backup"
run install 10
says "was already there"
[ "$(cat "$backup")" = "an earlier backup" ] || fail "the backup was changed"
same "$panel" "$merged"

case_name="no panel.cfg: refused"
fresh_simulator
rm "$panel"
run install 3
says "panel.cfg file is missing"
absent "$backup"

case_name="no add-on: refused"
rm -rf "$sim/Aircraft"
run install 2
says "Install the Zentra 747-400 first"
absent "$sim/Aircraft"

if [ $failures -gt 0 ]; then
  echo "installer natively: $failures failure(s)" >&2
  exit 1
fi
echo "installer natively: every case as expected"
