/*
 * Holds the command's whole help text as one constant and prints it. Control comes here when the
 * command word is help, or when parse_args meets --help or -h among the options, which replaces
 * the command chosen before it. Parsing goes on after that, so an unknown option later on the line
 * still ends in a usage error instead of this text. Nothing in the text is worked out from the
 * program: option names, limits, defaults and exit statuses are written here a second time, so a
 * change in parse_args or in a subcommand has to be carried over by hand.
 */
#include "app/commands.h"

#include <cstdio>

namespace app {

namespace {

// A raw string, so line breaks, quotes and backslashes print just as they stand here, and a
// closing parenthesis followed directly by a double quote would end it early. The text begins on
// the opening line to avoid a blank first line, and ends with a line break of its own.
// ${XDG_DATA_HOME:-...} and <TAB> are for the reader; nothing expands them. Some numbers are tied
// to code elsewhere: 18 cycles a second is the rate behind bench's 129600 cycles for two hours,
// and seeds S to S+N-1 match chaos, where --seed 5 --seeds 3 runs 5, 6 and 7.
const char kHelp[] = R"(tarvox: fly a Tarvox flight in the emulated panel host.

Usage:
  tarvox fly [SCENARIO] [options]       fly a scenario (default: the built-in flight) and
                                        print its timeline
  tarvox snapshot PANEL -o FILE.png [--at TIME] [--scenario FILE] [options]
                                        draw a panel as it looks at a simulator time of
                                        the scenario (default: of the built-in flight)
  tarvox bench [SCENARIO] [--runs N]    update cycles per second over whole flights
  tarvox labels [PANEL]                 the click spot labels a scenario can use
  tarvox chaos [--seed S] [--seeds N] [--ticks T] [--verbose] [--gauges DIR]
                                        the random driver: every plug-in of the panel under
                                        random clicks, dial turns, crew variables, tokens
                                        (NaN and infinities too), windows, screens, damaged
                                        voice and settings files and reloads, seeds S to
                                        S+N-1, T update cycles each (default: seed 1, one
                                        seed, 20000 cycles); a crash, a sanitizer's report or
                                        a hang prints the seed and tick that replay it
  tarvox serve [SCENARIO] [options]     fly it yourself: the crew live in a web page, with
                                        its panels, voices and timeline (default: at the
                                        gate with every panel loaded; a scenario's lines run
                                        and the page can take over at any time)
  tarvox logbook [list]                 the flights kept in the logbook
  tarvox logbook show N [--report FILE.html] [--journal FILE]
                                        one flight: its summary and what went wrong; its
                                        debrief page and its journal written again
  tarvox logbook export [N...] [-o FILE]
                                        flights as JSON Lines, one a line (default: all)
  tarvox logbook delete N               forget a flight
  tarvox replay-fly N --logbook FILE -o OUT
  tarvox replay-fly [SCENARIO] --replay JOURNAL -o OUT
                                        fly a kept flight (or a journal file) again and
                                        write its moments for the cockpit's replay (what
                                        tarvox serve runs; exit 4 when it cannot be replayed,
                                        the reason on stderr)
  tarvox help                           this text

Fly options:
  --journal FILE      write the whole journal as JSON Lines
  --quiet             only voices, the captain's inputs, notes and failures
  --all               everything, down to each sound's end and each key up and down
  --from TIME         show the timeline from this simulator time (1:30, 1:02:03, 90s)
  --to TIME           ... up to this time
  --only WHO,...      only these actors: first officer (fo), captain, cabin, ground crew,
                      ramp, dispatch, ATC, company radio, aircraft, or a plug-in's name
  --realtime          run at the simulator's own pace (18 cycles a second)
  --speed X           with --realtime: X simulator seconds to a second
  --no-progress       no progress line on stderr
  --audio FILE.wav    after the flight, mix the voices it played into one sound file (WAV,
                      or FLAC for FILE.flac), each at its moment, looping and stopping as the
                      sound library did; the part from --from to --to, or:
  --audio-from TIME   ... the sound file starts here instead
  --audio-to TIME     ... and ends here
  --report FILE.html  after the flight, write its debrief: one page that opens offline, with
                      the profile, the phases, every action and call, what went wrong and
                      a grade
  --log               keep the flight in the logbook (see tarvox logbook)
  --logbook FILE      the logbook to keep it in (implies --log; also for tarvox logbook);
                      default: ${XDG_DATA_HOME:-~/.local/share}/tarvox/logbook.sqlite

Serve options:
  --port N            the page's port (default 8747; 0 for any free one)
  --listen ADDR       listen on this address instead of 127.0.0.1 (only this machine); the
                      page then answers to ADDR and the names given with --name
  --name HOST         another host name the page may be opened by (with --listen)
  --pause             start paused
  --captain           fly the scenario given with you as its captain: each of its clicks,
                      dial steps and windows waits for you, and the guide says it
  --speed X           X simulator seconds to a second (default 1: the simulator's pace)
  --log               keep each flight whose lines are all flown in the logbook; any flight
                      kept can be replayed in the page (its debrief's markers and the
                      logbook's Replay open it at that moment)
  --logbook FILE      ... in this logbook (implies --log)
  --replay FILE       replay the flight whose journal `tarvox fly SCENARIO --journal FILE`
                      wrote: it is flown again on SCENARIO (default: the built-in flight)
                      and, when its journal is the file's, opened at /replay?flight=0

Host options (fly, snapshot, bench, serve):
  --panel FILE        the panel configuration (panel.cfg); default: the built-in one
  --sim-root DIR      the folder standing for the simulator's: voice files under
                      DIR/sound/tarvox/747/..., the settings file under
                      DIR/Tarvox/Zentra 747 Edition/tarvox747.ini; default: this build's
                      simroot (the generated voice pack and settings) when it is there
  --no-sim-root       no such folder: every voice plays 1.5 s, the settings file is missing
  --gauges DIR        where the .gau plug-ins are (default: this build's); the 32-bit
                      tarvox takes ELF and Windows (PE32) plug-ins alike, by each file's header
  --phrases FILE      a phrase catalogue (path<TAB>words) added to the built-in one
  --assets DIR        the panel bitmaps (snapshot; default: this build's)

Scenario files are described in docs/scenarios.md; `tarvox fly --print-builtin` shows the
built-in flight. Exit status: 0 when the flight ran and every expectation held; 1 when an
expectation failed or a wait ran out; 2 for a usage or scenario error; 3 when the flight could
not run (a plug-in that does not load, a missing bitmap).
)";


}  // namespace

// Takes the arguments only to fit the subcommand table in main, and ignores them, so "tarvox help
// fly" prints the same full text. fputs writes the text as it is, so a percent sign added to it
// needs no doubling, and it adds no line break, which the text brings itself. The text goes to
// stdout with status 0 because help was asked for and can be piped to a pager; a usage error goes
// to stderr with kExitUsage instead.
int help(const Args &) {
  std::fputs(kHelp, stdout);
  return 0;
}

}  // namespace app
