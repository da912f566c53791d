// Scenario files: a flight, or a test of one, as lines a pilot can write.
//
// Every line is one command, optionally preceded by its simulator time; a line without a time
// runs when the line before it has run. `#` starts a comment (outside quotes).
//
//   at 1:30        at 1 min 30 s of simulator time (also 1:30.5, 1:02:03, at 90s)
//   +5s            5 s after the line before (also +1m30s, +0.5s, +9t for 9 update ticks)
//
// Commands (PANEL is a plug-in name; SPOT is a spot label as printed on the panel, in any case,
// blanks and punctuation ignored, or "#N" for the Nth spot, or "@X,Y" for a point):
//   load PLUGIN...  | load all         load plug-ins (all: every one the panel names)
//   unload PLUGIN
//   click PANEL SPOT [xN]              left press and release (N times, two ticks apart)
//   rightclick PANEL SPOT [xN]         right press and release
//   press | release | rightpress | rightrelease PANEL SPOT
//   hold | righthold PANEL SPOT for DURATION
//   dial up|down [N]                   the command dial, N steps in one tick (key events
//   dial to VALUE                      0x10311/0x10312); "to" steps one step per 2 ticks
//   key EVENT [VALUE]                  a key event by name (GEAR_DOWN) or number
//   set token TOKEN = VALUE            TOKEN by number or name (airspeed, altitude ...);
//   set TOKEN = VALUE                  the word "token" may be left out for a named one
//   ramp [token] TOKEN [from A] to B over DURATION
//   set crew NAME = VALUE
//   brake set|release                  the parking brake
//   clock HH:MM[:SS] | clock on|off    the time of day (tokens 3, 5, 557)
//   screen WxH [WMMxHMMmm]             screen pixels and millimetres (before the first load)
//   window TITLE open|close|dock|undock
//   window TITLE move X,Y [WxH]
//   run DURATION                       let the simulator run
//   wait until CONDITION [max DURATION]   (default max 10 minutes; a timeout fails the run)
//   expect [no] CONDITION [within DURATION]
//   note TEXT                          a line in the timeline
//   say "TEXT"                         the captain speaks: the words in a generated voice,
//                                      through the recogniser, acted on as a command
//
// Conditions (events look at the journal from the line's time on when "within" is given, or
// from the start; states are checked now, or until they hold within the time given):
//   sound PATH [by ACTOR] [xN]          a voice started (PATH may leave out sound\tarvox\747\,
//                                      or be just a file name)
//   key EVENT [= VALUE] [by ACTOR] [xN] a key event sent
//   keys COMBINATION [by ACTOR]         keystrokes typed, as "Tab+Ctrl+E"
//   click WINDOW [by ACTOR]             a mouse click posted into a panel window
//   window WINDOW opens|closes          the window was opened or closed
//   window WINDOW open|closed           the window is open or closed
//   crew NAME OP VALUE                  OP is = != < > <= >=
//   token TOKEN OP VALUE
// WINDOW is a title in quotes or an ident. Durations: 2s, 1.5s, 3m, 1m30s, 90t (ticks), 1:30.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };
const char *cmp_text(CmpOp op);
bool compare(double a, CmpOp op, double b);

struct Condition {
  enum Kind { Sound, Key, Keys, Click, WindowEvent, WindowState, Crew, Token } kind = Sound;
  bool negate = false;
  std::string text;     // voice path, key combination, crew name, window title
  uint32_t id = 0;      // key event id, token id, window ident (when no title)
  bool has_value = false;
  double value = 0;     // key value, crew or token value
  CmpOp op = CmpOp::Eq;
  bool open = true;     // window: opens/open (true) or closes/closed (false)
  std::string by;       // actor filter, "" for anyone
  int times = 1;        // events: at least this many
  bool is_event() const { return kind != WindowState && kind != Crew && kind != Token; }
};

struct Command {
  enum Kind {
    Load, LoadAll, Unload, Click, RightClick, Press, Release, RightPress, RightRelease, Hold,
    RightHold, Dial, DialTo, KeyEvent, SetToken, RampToken, SetCrew, Brake, Clock, ClockRun,
    Screen, Window, Run, WaitUntil, Expect, Note, Say
  } kind = Note;
  std::vector<std::string> names;  // plug-ins to load; [panel] for spot commands
  std::string spot;                // spot name as written
  std::optional<std::pair<int, int>> point;  // "@X,Y"
  int count = 1;                   // clicks, dial steps
  int64_t ticks = 0;               // hold, ramp, run, wait max, expect within (-1 none)
  uint32_t id = 0;                 // key event, token
  double value = 0, from = 0;      // set, ramp, key value, dial to, clock seconds
  bool has_from = false;
  bool flag = false;               // dial up, brake set, clock on
  std::string text;                // crew name, note, window title, window action, words said
  int rect[4] = {0, 0, 0, 0};      // screen: px w, h, mm w, h; window move: x, y, w, h
  bool has_size = false;
  Condition cond;
};

struct TimeSpec {
  enum Kind { Follow, At, After } kind = Follow;
  int64_t ticks = 0;
};

struct Line {
  std::string file;
  int number = 0;
  std::string source;  // the line as written, without its comment
  TimeSpec time;
  Command command;
  std::string where() const { return file + ":" + std::to_string(number); }
};

struct Scenario {
  std::string file;
  std::vector<Line> lines;
};

// Throws ScenarioError "<file>:<line>: <reason>" at the first line it cannot read.
Scenario parse_scenario(const std::string &text, const std::string &file);
Scenario read_scenario(const std::string &path);

// Durations and clock times in update ticks (18 a second); nullopt when not one.
std::optional<int64_t> parse_duration(const std::string &text);
std::optional<int64_t> parse_clock(const std::string &text);
// Splits a line into words; quoted texts are one word (quotes kept off, backslashes literal);
// '#' outside quotes ends the line. Throws ScenarioError (without location) on an open quote.
std::vector<std::string> split_words(const std::string &line, std::vector<bool> *quoted = nullptr);

}  // namespace sim
