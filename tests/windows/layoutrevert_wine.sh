#!/usr/bin/env bash
# The restore program under Wine, against Wine's own registry and real files on the prefix's C:
# drive. Run through wine_test.sh, which sets up the prefix. The registry is written by the
# program that runs the restore program (run_and_answer.exe, just before it starts it): one
# Wine program a case, where each costs minutes under emulation.
#
#   layoutrevert_wine.sh <windows build dir>
set -uo pipefail

dir=$1
: "${WINEPREFIX:?run through wine_test.sh}"
# wine_run (from wine_test.sh): a Wine program with its time limit and its output through a file.
declare -F wine_run >/dev/null || { echo "run through wine_test.sh" >&2; exit 2; }

key='HKLM\SOFTWARE\Microsoft\Microsoft Games\Flight Simulator\9.0'
drive="$WINEPREFIX/drive_c"
root="$drive/tarvox-test"
fs9="$root/FS9"
panel="$fs9/Aircraft/Zentra747-400/panel/panel.cfg"
backup="$panel.tarvox_backup"
report="$drive/layoutrevert-report.txt"
program="Z:${dir//\//\\}\\bin\\layoutrevert.exe"
runner="$dir/wintest/run_and_answer.exe"

failures=0
case_name=""
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# Registry steps for the next run, done in order before it starts the restore program.
steps=()
no_key() { steps+=(--key "$key" --delete-key); }
set_value() { steps+=(--key "$key" --set "$1" "$2" "$3"); }  # name, type, data
set_folder() {  # type, data
  no_key
  set_value "EXE Path" "$1" "$2"
}

# A simulator folder holding fs9.exe; the panel configuration and its backup as asked.
install() {  # panel text or -, backup text or -
  rm -rf "$root"
  mkdir -p "$(dirname "$panel")"
  printf 'MZ' >"$fs9/fs9.exe"
  [ "$1" != - ] && printf '%s' "$1" >"$panel"
  [ "$2" != - ] && printf '%s' "$2" >"$backup"
  return 0
}

run() {  # [--hold <windows path>]
  rm -f "$report"
  wine_run "$runner" "${steps[@]}" "$@" 'C:\layoutrevert-report.txt' "$program" ||
    fail "run_and_answer failed"
  steps=()
}

contents() { if [ -e "$1" ]; then cat "$1"; else printf '<none>'; fi; }
expect_files() {  # panel text, backup text (<none> when absent)
  [ "$(contents "$panel")" = "$1" ] || fail "panel.cfg holds '$(contents "$panel")', not '$1'"
  [ "$(contents "$backup")" = "$2" ] || fail "the backup holds '$(contents "$backup")', not '$2'"
}

# The warning, line by line, with the line breaks the user's box shows.
crlf=$'\r\n'
warning="FS9 is NOT installed correctly, the registry is not pointing to the location of your fs9.exe file.${crlf}${crlf}Before Tarvox - Zentra 747 Edition can restore your original Zentra panel.cfg file you will need to${crlf}correctly install Flight Simulator 2004 or fix the FS9 registry entry.${crlf}${crlf}(If you need any assistance please contact Tarvox via our forum on Vectorhub) "

box() {  # text, exit code
  printf 'box\ncaption=Zentra 747 Edition\nicon=yes\nowner=none\nbuttons=OK\ntext=%s\nend\nexit=%s\n' "$1" "$2"
}

expect_quiet() {
  [ "$(cat "$report" 2>/dev/null)" = "exit=0" ] ||
    fail "expected no message and exit 0; got:"$'\n'"$(cat "$report" 2>/dev/null)"
}
expect_warning() {
  [ "$(cat "$report" 2>/dev/null)" = "$(box "$warning" 0)" ] ||
    fail "expected the warning and exit 0; got:"$'\n'"$(cat "$report" 2>/dev/null)"
}
expect_refusal() {  # the start of the text, the exit code (1 unless given)
  local got code=${2:-1}
  got=$(cat "$report" 2>/dev/null)
  [[ "$got" == "box"$'\n'"caption=Zentra 747 Edition"$'\n'"icon=yes"$'\n'"owner=none"$'\n'"buttons=OK"$'\n'"text=$1"* ]] &&
    [[ "$got" == *$'\n'"end"$'\n'"exit=$code" ]] ||
    fail "expected a box starting '$1' and exit $code; got:"$'\n'"$got"
}

win_fs9='C:\tarvox-test\FS9'

case_name="simulator found with backup: restored"
install "add-on" "aircraft"
set_folder REG_SZ "$win_fs9"
run
expect_quiet
expect_files "aircraft" "<none>"

case_name="a second run finds no backup and changes nothing"
run
expect_quiet
expect_files "aircraft" "<none>"

case_name="simulator found without backup: nothing changes"
install "add-on" -
run
expect_quiet
expect_files "add-on" "<none>"

case_name="backup without panel.cfg becomes panel.cfg"
install - "aircraft"
run
expect_quiet
expect_files "aircraft" "<none>"

case_name="EXE Path ending in a backslash"
install "add-on" "aircraft"
set_folder REG_SZ "$win_fs9\\"
steps+=(--query "EXE Path" 'C:\layoutrevert-stored.txt')
run
stored=$(cat "$drive/layoutrevert-stored.txt" 2>/dev/null)
[ "$stored" = 'C:\tarvox-test\FS9\' ] || fail "the registry holds '$stored'"
expect_quiet
expect_files "aircraft" "<none>"

case_name="expandable string, used as it is"
install "add-on" "aircraft"
set_folder REG_EXPAND_SZ "$win_fs9"
run
expect_quiet
expect_files "aircraft" "<none>"

case_name="expandable string is not expanded"
install "add-on" "aircraft"
set_folder REG_EXPAND_SZ '%SystemDrive%\tarvox-test\FS9'
run
expect_warning
expect_files "add-on" "aircraft"

case_name="key missing"
install "add-on" "aircraft"
no_key
steps+=(--key-after 'C:\layoutrevert-key.txt')
run
expect_warning
expect_files "add-on" "aircraft"
# The key is only ever opened for reading: the run must not have made it.
[ "$(cat "$drive/layoutrevert-key.txt" 2>/dev/null)" = absent ] || fail "the program created the key"

case_name="value missing"
no_key
set_value "Other" REG_SZ "$win_fs9"
run
expect_warning
expect_files "add-on" "aircraft"

case_name="value empty"
set_folder REG_SZ ""
run
expect_warning
expect_files "add-on" "aircraft"

case_name="folder without fs9.exe"
set_folder REG_SZ "$win_fs9"
rm -f "$fs9/fs9.exe"
run
expect_warning
expect_files "add-on" "aircraft"

case_name="a value that is not text"
install "add-on" "aircraft"
set_folder REG_DWORD 9
run
expect_refusal 'The FS9 registry entry "EXE Path" is not a text value'
expect_files "add-on" "aircraft"

case_name="a value longer than the path buffers"
set_folder REG_SZ "C:\\$(printf 'x%.0s' $(seq 1 300))"
run
expect_refusal 'The folder in the FS9 registry entry "EXE Path" is too long'
expect_files "add-on" "aircraft"

# The longest folder that still leaves room for the backup's path: 259 characters in all.
panel_tail='\Aircraft\Zentra747-400\panel\panel.cfg'
backup_suffix='.tarvox_backup'
longest=$((259 - ${#panel_tail} - ${#backup_suffix}))
long_win='C:\tarvox-test\'
long_unix="$root/"
while [ $(( ${#long_win} + 101 )) -lt $longest ]; do
  part=$(printf 'd%.0s' $(seq 1 100))
  long_win+="$part\\"
  long_unix+="$part/"
done
part=$(printf 'f%.0s' $(seq 1 $((longest - ${#long_win}))))
long_win+="$part"
long_unix+="$part"

case_name="the longest folder still restores"
install "add-on" "aircraft"
mkdir -p "$long_unix/Aircraft/Zentra747-400/panel"
printf 'MZ' >"$long_unix/fs9.exe"
printf 'long add-on' >"$long_unix/Aircraft/Zentra747-400/panel/panel.cfg"
printf 'long aircraft' >"$long_unix/Aircraft/Zentra747-400/panel/panel.cfg.tarvox_backup"
set_folder REG_SZ "$long_win"
run
expect_quiet
[ "$(contents "$long_unix/Aircraft/Zentra747-400/panel/panel.cfg")" = "long aircraft" ] ||
  fail "the long folder's panel.cfg was not restored"

case_name="one character more is refused"
printf 'long aircraft' >"$long_unix/Aircraft/Zentra747-400/panel/panel.cfg.tarvox_backup"
set_folder REG_SZ "$long_win\\"
run
expect_refusal 'The folder in the FS9 registry entry "EXE Path" is too long'
[ -e "$long_unix/Aircraft/Zentra747-400/panel/panel.cfg.tarvox_backup" ] ||
  fail "the long folder's backup was touched"

case_name="backup held open by another program: the move fails, panel.cfg stays"
install "add-on" "aircraft"
set_folder REG_SZ "$win_fs9"
run --hold 'C:\tarvox-test\FS9\Aircraft\Zentra747-400\panel\panel.cfg.tarvox_backup'
expect_refusal 'Tarvox - Zentra 747 Edition could not replace your Zentra panel.cfg file' 2
expect_files "add-on" "aircraft"

case_name="and once it is closed, the next run restores"
run
expect_quiet
expect_files "aircraft" "<none>"

# Faults real files can make: each one is refused with its message and exit 2, and the aircraft
# keeps the configuration it had, or the backup whole.
case_name="an empty backup is refused"
install "add-on" ""
set_folder REG_SZ "$win_fs9"
run
expect_refusal 'The backup of your original Zentra panel.cfg file (panel.cfg.tarvox_backup) is empty' 2
expect_files "add-on" ""
[ -e "$backup" ] || fail "the empty backup was removed"

case_name="a read-only panel.cfg is refused"
install "add-on" "aircraft"
chmod a-w "$panel"  # how Wine keeps the read-only attribute
run
expect_refusal 'Your Zentra panel.cfg file is read-only' 2
expect_files "add-on" "aircraft"
chmod u+w "$panel"

case_name="a folder named panel.cfg is refused"
install - "aircraft"
mkdir -p "$panel"
printf 'inside' >"$panel/inside.txt"
run
expect_refusal 'There is a folder named panel.cfg where your Zentra panel.cfg file should be' 2
[ "$(contents "$backup")" = "aircraft" ] || fail "the backup holds '$(contents "$backup")'"
[ "$(contents "$panel/inside.txt")" = "inside" ] || fail "the folder's content was touched"

case_name="aircraft folder missing: nothing to restore"
install - -
rm -rf "$fs9/Aircraft"
run
expect_quiet
[ -e "$fs9/Aircraft" ] && fail "the program made the aircraft's folder"

case_name="a binary value is not text"
install "add-on" "aircraft"
set_folder REG_BINARY 433a5c
run
expect_refusal 'The FS9 registry entry "EXE Path" is not a text value'
expect_files "add-on" "aircraft"

# Leave the kept prefix as it was found: the key removed (a Wine program of its own).
no_key
wine_run "$runner" "${steps[@]}" || fail "removing the key failed"
rm -rf "$root" "$report" "$drive/layoutrevert-stored.txt" "$drive/layoutrevert-key.txt"
if [ $failures -gt 0 ]; then
  echo "layoutrevert under Wine: $failures failure(s)" >&2
  exit 1
fi
echo "layoutrevert under Wine: every case as expected"
