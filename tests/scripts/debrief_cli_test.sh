#!/usr/bin/env bash
# tarvox fly --report and --log, and tarvox logbook, on a short flight with a late call, a missed
# one and a wait that gave up: the timeline printed is the one printed without them; the page
# names what went wrong; the logbook keeps the flight and gives its journal back byte for byte;
# a file that is no logbook and a read-only logbook are refused before the flight and left as
# they are, as is a page asked for in a folder that is not there.
set -euo pipefail
tarvox=${TARVOX:?set TARVOX to the tarvox program}
root=$(cd "$(dirname "$0")/../.." && pwd)
scn=$root/tests/debrief/late_and_missed.scn
work=$(mktemp -d /tmp/tarvox-debrief-XXXXXX)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
# The run's wall-clock time is the only thing that may differ between two flights.
steady() { sed -E 's/ cycles in [0-9.]+ s\)/ cycles)/' "$1"; }

set +e
"$tarvox" fly "$scn" --no-progress >plain.out 2>plain.err; plain=$?
"$tarvox" fly "$scn" --no-progress --report flight.html --logbook book.sqlite --journal flown.jsonl >with.out 2>with.err; with=$?
set -e
[ $plain = 1 ] || fail "the flight with failed expectations exited $plain, not 1"
[ $with = 1 ] || fail "with --report and --log it exited $with, not 1"
n=$(wc -l <plain.out)
diff <(steady plain.out) <(steady with.out | head -n "$n") >/dev/null || fail "--report and --log changed what the flight prints"
tail -n +$((n + 1)) with.out >extra.out
grep -q '^debrief flight.html: grade D$' extra.out || fail "no debrief line: $(cat extra.out)"
grep -q '^logbook book.sqlite: kept as flight 1$' extra.out || fail "no logbook line: $(cat extra.out)"
cmp -s plain.err with.err || fail "stderr differs"

page=flight.html
[ -s $page ] || fail "no page written"
! grep -q '{{' $page || fail "a placeholder is left in the page"
! grep -Eq '(src|href)="https?:' $page || fail "the page fetches something"
grep -q 'Chart.js v3' $page || fail "Chart.js is not inlined"
for words in '<td class="v">late</td>' '<td class="v">missed</td>' '<td class="v">gave up</td>' \
             'expect sound &quot;pf\4.wav&quot; within 1s' 'it came at 0:12, 5.1 s late' 'still waiting after 3.0s' \
             '<span>D  (58.3 %)</span>'; do
  grep -qF "$words" $page || fail "the page lacks: $words"
done

"$tarvox" logbook list --logbook book.sqlite >list.out
grep -Eq '^ +1 .* late_and_missed .* D +3 of 6 on time \(stopped early\)$' list.out || fail "list: $(cat list.out)"
"$tarvox" logbook show 1 --logbook book.sqlite --journal kept.jsonl --report kept.html >show.out
cmp -s flown.jsonl kept.jsonl || fail "the journal kept is not the journal flown"
grep -q 'late    expect sound "pf\\4.wav" within 1s .*: came at 00:12.1$' show.out || fail "show: $(cat show.out)"
grep -q 'gave up wait until crew checklist = 77 max 3s' show.out || fail "show: no wait that gave up"
[ -s kept.html ] || fail "show --report wrote no page"
"$tarvox" logbook export --logbook book.sqlite >all.jsonl
[ "$(wc -l <all.jsonl)" = 1 ] || fail "export: not one line for one flight"
grep -q '^{"id":1,"flown_at":"' all.jsonl || fail "export: $(head -c 200 all.jsonl)"
"$tarvox" logbook delete 1 --logbook book.sqlite >/dev/null
"$tarvox" logbook --logbook book.sqlite | grep -q 'no flights kept yet' || fail "delete: the flight is still listed"

# Refused before the flight (nothing flown, nothing printed), and left byte for byte.
printf 'not a logbook\n' >notes.txt
cp notes.txt notes.orig
set +e
"$tarvox" fly "$scn" --no-progress --logbook notes.txt >refused.out 2>refused.err; code=$?
set -e
[ $code = 2 ] || fail "a file that is no logbook: exit $code, not 2"
grep -q 'is not a logbook' refused.err || fail "a file that is no logbook: $(cat refused.err)"
[ ! -s refused.out ] || fail "a file that is no logbook: the flight was flown"
cmp -s notes.txt notes.orig || fail "the file that is no logbook was changed"
cp book.sqlite ro.sqlite
chmod 444 ro.sqlite
cp ro.sqlite ro.orig
set +e
"$tarvox" fly "$scn" --no-progress --log --logbook ro.sqlite >refused.out 2>refused.err; code=$?
set -e
[ $code = 2 ] || fail "a read-only logbook: exit $code, not 2"
grep -q 'read-only' refused.err || fail "a read-only logbook: $(cat refused.err)"
cmp -s ro.sqlite ro.orig || fail "the read-only logbook was changed"
set +e
"$tarvox" fly "$scn" --no-progress --report "$work/no/such/folder/flight.html" >refused.out 2>refused.err; code=$?
set -e
[ $code = 2 ] && [ ! -s refused.out ] || fail "a page in no folder: exit $code, $(cat refused.out refused.err)"

[ $failed = 0 ] && echo "debrief and logbook from the command: all checks passed"
exit $((failed > 0))
