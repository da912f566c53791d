/*
 * Turns scenario text into a Scenario: a list of timed lines, each with one parsed command and its
 * trimmed source text. read_scenario loads a file and passes its text to parse_scenario, which
 * cuts each line into words, takes an optional time off the front and gives the rest to a
 * LineReader. read_command then picks a branch by the first word and pulls its arguments from that
 * reader in order, so the reader's position is the one state the small read functions share.
 * Failures are thrown as ScenarioError with the bare reason, and parse_scenario puts the file and
 * line number in front. Times and durations end up as whole simulator ticks.
 */
#include "sim/scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/host.h"
#include "host/text_util.h"
#include "sim/names.h"

namespace sim {

namespace {

constexpr int64_t kTicks = host::kTicksPerSecond;
// Ten minutes in ticks: the limit a "wait until" gets when its line has no "max".
constexpr int64_t kDefaultWaitMax = 10 * 60 * kTicks;

using host::lower;

// Accepts a text only when strtod uses it up to the last character, so "12ft" gives nothing
// instead of 12. Infinity and NaN are refused too, so callers can range-check the result and
// compare it with its floor without a special case.
std::optional<double> real(const std::string &text) {
  if (text.empty()) return std::nullopt;
  char *end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  // Hex numbers are read as integers so 0x3169 stays exact.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return static_cast<double>(std::strtoll(text.c_str(), nullptr, 16));
  return v;
}

// Rounds to the nearest tick. The upper bound of 1e8 seconds is tested before the multiplication,
// which keeps the product within what llround can return.
std::optional<int64_t> ticks_of_seconds(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e8) return std::nullopt;
  return static_cast<int64_t>(std::llround(seconds * kTicks));
}

// Reads the words of one line and builds its command; every failure names the reason.
class LineReader {
 public:
  // The two vectors run in parallel: q_[n] says whether w_[n] was written in quotes. They must
  // have the same length, since i_ indexes both and is checked against w_ alone.
  LineReader(std::vector<std::string> words, std::vector<bool> quoted)
      : w_(std::move(words)), q_(std::move(quoted)) {}

  bool done() const { return i_ >= w_.size(); }
  // Past the last word this gives a shared empty string rather than failing, so error messages can
  // call it at any point. It can't tell the end of the line from an empty quoted word; done() can.
  const std::string &peek() const {
    static const std::string none;
    return done() ? none : w_[i_];
  }
  bool peek_quoted() const { return !done() && q_[i_]; }
  // A quoted word never counts as a keyword, which lets a title or label contain words such as
  // "open" or "for". Only the line's word is lowered, so the argument must be given in lower case.
  bool peek_is(const char *word) const { return !done() && !q_[i_] && lower(w_[i_]) == word; }
  // Moves on only when the word matches. Optional parts of a command rely on this: after a false,
  // the same word is still there for the next attempt.
  bool accept(const char *word) {
    if (!peek_is(word)) return false;
    ++i_;
    return true;
  }
  // Takes the next word whether quoted or not. The argument is worded for the user, as it
  // completes the message "missing ...".
  std::string next(const char *what) {
    if (done()) throw ScenarioError(std::string("missing ") + what);
    return w_[i_++];
  }
  void expect_word(const char *word) {
    if (!accept(word))
      throw ScenarioError(std::string("expected \"") + word + "\"" +
                          (done() ? " at the end of the line" : " before \"" + peek() + "\""));
  }
  // Called once a command has all it needs, so that leftover words are an error and not silently
  // dropped.
  void end() {
    if (!done()) throw ScenarioError("unexpected \"" + peek() + "\" at the end of the line");
  }
  double number(const char *what) {
    std::string t = next(what);
    auto v = real(t);
    if (!v) throw ScenarioError(std::string(what) + " must be a number, not \"" + t + "\"");
    return *v;
  }
  int64_t duration(const char *what) {
    std::string t = next(what);
    auto v = parse_duration(t);
    if (!v) throw ScenarioError(std::string(what) + " must be a duration like 2s, 1m30s or 90t, not \"" + t + "\"");
    return *v;
  }
  // Joins the remaining words with single blanks, so runs of blanks in the source shrink to one.
  std::string rest(const char *what) {
    if (done()) throw ScenarioError(std::string("missing ") + what);
    std::string out;
    while (!done()) out += (out.empty() ? "" : " ") + w_[i_++];
    return out;
  }
  // Words up to (not including) one of the stop words, joined with blanks.
  std::string words_until(std::initializer_list<const char *> stops, const char *what) {
    std::string out;
    while (!done()) {
      bool stop = false;
      // peek_is skips quoted words, so a stop word in quotes becomes part of the text.
      for (const char *s : stops) stop = stop || peek_is(s);
      if (stop) break;
      // "x5" after a spot name is a repeat count.
      if (!q_[i_] && w_[i_].size() > 1 && (w_[i_][0] == 'x' || w_[i_][0] == 'X') &&
          std::all_of(w_[i_].begin() + 1, w_[i_].end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
          !out.empty())
        break;
      out += (out.empty() ? "" : " ") + w_[i_++];
    }
    // Also reached when the first word is already a stop word. Callers can therefore count on a
    // text of at least one character.
    if (out.empty()) throw ScenarioError(std::string("missing ") + what);
    return out;
  }
  // Reads "x5" as 5, for whole counts from 1 to 10000. Anything else stays unread: in "click P
  // knob x0", words_until stops before "x0", this returns nothing, and end() then reports "x0" as
  // unexpected.
  std::optional<int> repeat() {
    if (done() || q_[i_]) return std::nullopt;
    const std::string &t = w_[i_];
    if (t.size() > 1 && (t[0] == 'x' || t[0] == 'X')) {
      auto v = real(t.substr(1));
      if (v && *v >= 1 && *v <= 10000 && *v == std::floor(*v)) {
        ++i_;
        return static_cast<int>(*v);
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<std::string> w_;
  std::vector<bool> q_;
  size_t i_ = 0;
};

// Takes the operator as a word of its own, so it needs blanks around it: "crew N = 1" works, while
// "N=1" arrives as a single word.
CmpOp read_op(LineReader &r) {
  std::string t = r.next("a comparison (=, !=, <, >, <=, >=)");
  if (t == "=" || t == "==") return CmpOp::Eq;
  if (t == "!=") return CmpOp::Ne;
  if (t == "<") return CmpOp::Lt;
  if (t == ">") return CmpOp::Gt;
  if (t == "<=") return CmpOp::Le;
  if (t == ">=") return CmpOp::Ge;
  throw ScenarioError("expected a comparison (=, !=, <, >, <=, >=), not \"" + t + "\"");
}

uint32_t read_token(LineReader &r) {
  std::string t = r.next("a token number or name");
  auto id = token_id(t);
  if (!id) throw ScenarioError("no token named \"" + t + "\" (use its number or a name like airspeed)");
  return *id;
}

uint32_t read_key(LineReader &r) {
  std::string t = r.next("a key event");
  auto id = key_event_id(t);
  if (!id) throw ScenarioError("no key event named \"" + t + "\" (use its number, as 0x100DE, or a name like FLAPS_DOWN)");
  return *id;
}

// Letters, digits and underscores only. The cast to unsigned char is needed because isalnum is
// undefined for negative char values.
std::string read_crew_name(LineReader &r) {
  std::string t = r.next("a crew variable name");
  for (char c : t)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      throw ScenarioError("\"" + t + "\" is not a crew variable name");
  return t;
}

// A window by title (quoted or words) or ident number.
void read_window(LineReader &r, std::string *title, uint32_t *ident, std::initializer_list<const char *> stops) {
  // A title of several words may go without quotes as long as none of them is a stop word; each
  // caller passes the words that can follow the title in its own grammar.
  std::string t = r.peek_quoted() ? r.next("a window title") : r.words_until(stops, "a window title or ident");
  auto v = real(t);
  // The range is that of uint32_t, checked before the cast because converting a double outside it
  // is undefined. Only one of the two outputs is written, so the other keeps the value the caller
  // gave it. A title made up of digits is read as an ident even in quotes.
  if (v && *v >= 0 && *v <= 4294967295.0 && *v == std::floor(*v))
    *ident = static_cast<uint32_t>(*v);
  else
    *title = t;
}

// Takes "by NAME" and "xN" in either order and stops at the first word that is neither, leaving a
// following "within" or "max" to read_command. If one is repeated, the last one counts.
void read_by_times(LineReader &r, Condition &c) {
  for (;;) {
    if (r.accept("by")) {
      c.by = r.next("who acts after \"by\"");
    } else if (auto n = r.repeat()) {
      c.times = *n;
    } else {
      break;
    }
  }
}

// Reads just the condition and leaves what follows it. "wait until" and "expect" share it and then
// read their own time limit.
Condition read_condition(LineReader &r) {
  Condition c;
  if (r.accept("no")) c.negate = true;
  std::string what = lower(r.next("a condition (sound, key, keys, click, window, crew, token)"));
  if (what == "sound") {
    c.kind = Condition::Sound;
    c.text = r.next("a voice file");
    read_by_times(r, c);
  } else if (what == "key") {
    c.kind = Condition::Key;
    c.id = read_key(r);
    if (r.accept("=")) {
      c.has_value = true;
      c.value = r.number("the key event's value");
    }
    read_by_times(r, c);
  } else if (what == "keys") {
    c.kind = Condition::Keys;
    c.text = r.next("a key combination like Tab+Ctrl+E");
    read_by_times(r, c);
  } else if (what == "click") {
    c.kind = Condition::Click;
    // Without these stop words an unquoted title would swallow the clauses behind it: in "click
    // Main Panel by NAME within 5s" the title must end after "Panel".
    read_window(r, &c.text, &c.id, {"by", "within", "max"});
    read_by_times(r, c);
  } else if (what == "window") {
    read_window(r, &c.text, &c.id, {"open", "opens", "closed", "closes"});
    // The last word decides between two kinds of condition: "opens" and "closes" are events,
    // "open" and "closed" are states. The open flag then tells the direction for both kinds.
    std::string s = lower(r.next("open, closed, opens or closes"));
    if (s == "opens" || s == "closes") c.kind = Condition::WindowEvent;
    else if (s == "open" || s == "closed") c.kind = Condition::WindowState;
    else throw ScenarioError("expected open, closed, opens or closes, not \"" + s + "\"");
    c.open = s == "open" || s == "opens";
  } else if (what == "crew") {
    c.kind = Condition::Crew;
    c.text = read_crew_name(r);
    c.op = read_op(r);
    c.value = r.number("the value to compare with");
  } else if (what == "token") {
    c.kind = Condition::Token;
    c.id = read_token(r);
    c.op = read_op(r);
    c.value = r.number("the value to compare with");
  } else {
    throw ScenarioError("unknown condition \"" + what + "\" (sound, key, keys, click, window, crew, token)");
  }
  // Tested after the whole condition is read, because for a window it is the final word that
  // settles whether this is an event.
  if (c.negate && !c.is_event())
    throw ScenarioError("\"no\" goes with events (sound, key, keys, click, window opens); compare with != instead");
  return c;
}

// "@X,Y" or "WxH" pairs.
bool pair_of(const std::string &t, char sep, int *a, int *b) {
  // Splits at the first separator, which must match exactly, so sizes need a lower-case "x":
  // "1366x768" gives 1366 and 768. Negative values pass, as positions may need them; callers that
  // read a size check that it is above zero. The outputs are untouched on failure.
  size_t at = t.find(sep);
  if (at == std::string::npos) return false;
  auto x = real(t.substr(0, at)), y = real(t.substr(at + 1));
  // Whole numbers a point or a size can be: far past any screen, never past an int.
  auto whole = [](double v) { return v == std::floor(v) && v >= -1e9 && v <= 1e9; };
  if (!x || !y || !whole(*x) || !whole(*y)) return false;
  *a = static_cast<int>(*x);
  *b = static_cast<int>(*y);
  return true;
}

void read_spot(LineReader &r, Command &c, std::initializer_list<const char *> stops) {
  c.names = {r.next("a panel (plug-in name)")};
  std::string s = r.words_until(stops, "a spot label");
  // words_until never returns an empty text, so there is a first character to look at. "@120,45"
  // sets the point to (120, 45), and the spot still keeps the text as written.
  if (s[0] == '@') {
    int x, y;
    if (!pair_of(s.substr(1), ',', &x, &y)) throw ScenarioError("a point is written @X,Y, not \"" + s + "\"");
    c.point = std::make_pair(x, y);
  }
  c.spot = s;
}

// Each branch takes its own arguments and leaves extra words in place, so the single end() at the
// bottom rejects them for every command. A new branch must consume all the words it allows.
Command read_command(LineReader &r) {
  Command c;
  std::string verb = lower(r.next("a command"));
  if (verb == "load") {
    if (r.accept("all")) {
      c.kind = Command::LoadAll;
    } else {
      c.kind = Command::Load;
      while (!r.done()) c.names.push_back(r.next("a plug-in"));
      if (c.names.empty()) throw ScenarioError("load needs plug-in names or \"all\"");
    }
  } else if (verb == "unload") {
    c.kind = Command::Unload;
    c.names = {r.next("a plug-in")};
  } else if (verb == "click" || verb == "rightclick") {
    c.kind = verb == "click" ? Command::Click : Command::RightClick;
    read_spot(r, c, {});
    if (auto n = r.repeat()) c.count = *n;
  } else if (verb == "press" || verb == "release" || verb == "rightpress" || verb == "rightrelease") {
    c.kind = verb == "press" ? Command::Press : verb == "release" ? Command::Release
           : verb == "rightpress" ? Command::RightPress : Command::RightRelease;
    // No repeat is read here. A trailing "x5" still ends the label, so end() refuses it instead of
    // making it part of the spot's name.
    read_spot(r, c, {});
  } else if (verb == "hold" || verb == "righthold") {
    c.kind = verb == "hold" ? Command::Hold : Command::RightHold;
    read_spot(r, c, {"for"});
    r.expect_word("for");
    c.ticks = r.duration("how long to hold");
  } else if (verb == "dial") {
    std::string d = lower(r.next("up, down or to"));
    if (d == "to") {
      c.kind = Command::DialTo;
      c.value = r.number("the dial value");
      // fmod is zero for negative multiples of ten as well, so this checks the step and not the
      // range.
      if (std::fmod(c.value, 10) != 0) throw ScenarioError("the dial moves in steps of 10");
    } else if (d == "up" || d == "down") {
      c.kind = Command::Dial;
      c.flag = d == "up";
      if (!r.done()) {
        double n = r.number("the number of steps");
        if (n < 1 || n > 100 || n != std::floor(n)) throw ScenarioError("the number of steps must be 1 to 100");
        c.count = static_cast<int>(n);
      }
    } else {
      throw ScenarioError("dial goes up, down or to a value, not \"" + d + "\"");
    }
  } else if (verb == "key") {
    c.kind = Command::KeyEvent;
    c.id = read_key(r);
    if (!r.done()) c.value = r.number("the key event's value");
  } else if (verb == "set") {
    if (r.accept("crew")) {
      c.kind = Command::SetCrew;
      c.text = read_crew_name(r);
    } else {
      c.kind = Command::SetToken;
      bool said_token = r.accept("token");
      // Kept before read_token consumes the word, since the message below quotes it.
      std::string name = r.peek();
      c.id = read_token(r);
      // Without the word "token", only an id that token_name knows is accepted. A bare number with
      // no name must be written as "set token NUMBER = ...", which makes the intent explicit.
      if (!said_token && token_name(c.id).empty())
        throw ScenarioError("write \"set token " + name + " = ...\" or \"set crew NAME = ...\"");
    }
    r.expect_word("=");
    c.value = r.number("the value");
  } else if (verb == "ramp") {
    c.kind = Command::RampToken;
    r.accept("token");
    c.id = read_token(r);
    if (r.accept("from")) {
      c.has_from = true;
      c.from = r.number("the starting value");
    }
    r.expect_word("to");
    c.value = r.number("the target value");
    r.expect_word("over");
    c.ticks = r.duration("the ramp's duration");
  } else if (verb == "brake") {
    c.kind = Command::Brake;
    std::string s = lower(r.next("set or release"));
    if (s != "set" && s != "release") throw ScenarioError("brake set or brake release, not \"" + s + "\"");
    c.flag = s == "set";
  } else if (verb == "clock") {
    std::string s = r.next("a time of day, on or off");
    if (lower(s) == "on" || lower(s) == "off") {
      c.kind = Command::ClockRun;
      c.flag = lower(s) == "on";
    } else {
      c.kind = Command::Clock;
      int h = 0, m = 0;
      double sec = 0;
      char extra = 0;
      // The trailing %c catches leftovers: "14:30" fills two fields, "14:30:15" three, and
      // "14:30:15x" four, which the count check refuses. With two fields sec keeps its zero.
      int n = std::sscanf(s.c_str(), "%d:%d:%lf%c", &h, &m, &sec, &extra);
      if (n < 2 || n > 3 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec >= 60)
        throw ScenarioError("a time of day is HH:MM or HH:MM:SS, not \"" + s + "\"");
      // Seconds since midnight: 14:30:15 gives 14 * 3600 + 30 * 60 + 15 = 52215.
      c.value = h * 3600 + m * 60 + sec;
    }
  } else if (verb == "screen") {
    c.kind = Command::Screen;
    std::string px = r.next("the screen size in pixels, as 1366x768");
    // rect holds pixels in its first two entries and, when given, millimetres in the last two,
    // with has_size telling whether those were written. pair_of has to come first in this test, as
    // it fills the values checked after it.
    if (!pair_of(px, 'x', &c.rect[0], &c.rect[1]) || c.rect[0] <= 0 || c.rect[1] <= 0)
      throw ScenarioError("the screen size is written WIDTHxHEIGHT, not \"" + px + "\"");
    if (!r.done()) {
      std::string mm = r.next("the screen size in millimetres");
      // The length test guards the substr behind it, which would start before the text if there
      // were fewer than two characters.
      if (mm.size() < 3 || lower(mm.substr(mm.size() - 2)) != "mm" ||
          !pair_of(mm.substr(0, mm.size() - 2), 'x', &c.rect[2], &c.rect[3]) || c.rect[2] <= 0 || c.rect[3] <= 0)
        throw ScenarioError("the screen size in millimetres is written 344x194mm, not \"" + mm + "\"");
      c.has_size = true;
    }
  } else if (verb == "window") {
    c.kind = Command::Window;
    uint32_t ident = 0;
    read_window(r, &c.text, &ident, {"open", "close", "dock", "undock", "move"});
    // An empty title means that read_window found a number, so the ident is stored only then.
    if (c.text.empty()) c.id = ident;
    std::string a = lower(r.next("open, close, dock, undock or move"));
    if (a == "move") {
      std::string at = r.next("the window's new position X,Y");
      // The position may be negative, unlike the size below. Position goes in the first half of
      // rect and size in the second.
      if (!pair_of(at, ',', &c.rect[0], &c.rect[1])) throw ScenarioError("a position is written X,Y, not \"" + at + "\"");
      if (!r.done()) {
        std::string size = r.next("the window's size WxH");
        if (!pair_of(size, 'x', &c.rect[2], &c.rect[3]) || c.rect[2] <= 0 || c.rect[3] <= 0)
          throw ScenarioError("a size is written WIDTHxHEIGHT, not \"" + size + "\"");
        c.has_size = true;
      }
    } else if (a != "open" && a != "close" && a != "dock" && a != "undock") {
      throw ScenarioError("a window can open, close, dock, undock or move, not \"" + a + "\"");
    }
    // The action word itself travels in spot, in lower case and already checked against the five
    // allowed.
    c.spot = a;
  } else if (verb == "run") {
    c.kind = Command::Run;
    c.ticks = r.duration("how long to run");
  } else if (verb == "wait") {
    r.expect_word("until");
    c.kind = Command::WaitUntil;
    c.cond = read_condition(r);
    // Set before looking for "max", so that the default stays when the word is absent.
    c.ticks = kDefaultWaitMax;
    if (r.accept("max")) c.ticks = r.duration("the longest wait");
    if (c.cond.negate) throw ScenarioError("wait until needs something that happens, not \"no\"");
  } else if (verb == "expect") {
    c.kind = Command::Expect;
    c.cond = read_condition(r);
    // -1 marks an expectation without "within", which keeps it distinct from an explicit "within
    // 0s".
    c.ticks = -1;
    if (r.accept("within")) c.ticks = r.duration("the time to wait for it");
  } else if (verb == "note") {
    c.kind = Command::Note;
    c.text = r.rest("the note's text");
  } else if (verb == "say") {
    c.kind = Command::Say;
    // A quoted text is one word and must be the whole speech, since end() refuses more after it.
    // Unquoted speech takes everything left on the line.
    c.text = r.peek_quoted() ? r.next("what the captain says") : r.rest("what the captain says");
  } else {
    throw ScenarioError("unknown command \"" + verb + "\"");
  }
  r.end();
  return c;
}

}  // namespace

const char *cmp_text(CmpOp op) {
  switch (op) {
    case CmpOp::Eq: return "=";
    case CmpOp::Ne: return "!=";
    case CmpOp::Lt: return "<";
    case CmpOp::Gt: return ">";
    case CmpOp::Le: return "<=";
    case CmpOp::Ge: return ">=";
  }
  return "?";
}

// The tolerance is relative to b once b is above 1: against 250 it is 0.00025, so 250.0001 counts
// as equal. Less and greater exclude that band, so a value inside it satisfies = but neither < nor
// >, and meets both <= and >=.
bool compare(double a, CmpOp op, double b) {
  // Token values are read as the crew reads them: whole numbers compare exactly; fractions
  // written in a scenario match within a millionth.
  double tol = 1e-6 * std::max(1.0, std::fabs(b));
  bool eq = std::fabs(a - b) <= tol;
  switch (op) {
    case CmpOp::Eq: return eq;
    case CmpOp::Ne: return !eq;
    case CmpOp::Lt: return a < b && !eq;
    case CmpOp::Gt: return a > b && !eq;
    case CmpOp::Le: return a < b || eq;
    case CmpOp::Ge: return a > b || eq;
  }
  return false;
}

// Hands texts without a colon to parse_duration, which hands those with one back. The colon test
// in each is what keeps the two from calling each other forever.
std::optional<int64_t> parse_clock(const std::string &text) {
  // M:SS[.f] or H:MM:SS[.f]; plain durations are accepted too ("at 90s").
  if (text.find(':') == std::string::npos) return parse_duration(text);
  int parts[2] = {0, 0};
  double sec = 0;
  char extra = 0;
  int n = std::sscanf(text.c_str(), "%d:%d:%lf%c", &parts[0], &parts[1], &sec, &extra);
  // Three fields and no leftover: "1:02:03" is 3600 + 120 + 3 = 3723 seconds.
  if (n == 3) {
    if (parts[0] < 0 || parts[1] < 0 || parts[1] > 59 || sec < 0 || sec >= 60) return std::nullopt;
    return ticks_of_seconds(parts[0] * 3600.0 + parts[1] * 60.0 + sec);
  }
  // The text is scanned again because the first pattern took the seconds as a whole number of
  // minutes. Here "1:30" is 60 + 30 = 90 seconds. Minutes have no upper limit in this form, so
  // "90:00" is an hour and a half.
  n = std::sscanf(text.c_str(), "%d:%lf%c", &parts[0], &sec, &extra);
  if (n != 2 || parts[0] < 0 || sec < 0 || sec >= 60) return std::nullopt;
  size_t colon = text.find(':');
  // Two digits must follow the colon, so "1:5" is refused rather than guessed to be 1:05 or 1:50.
  if (text.size() < colon + 3 || !std::isdigit(static_cast<unsigned char>(text[colon + 1])) ||
      !std::isdigit(static_cast<unsigned char>(text[colon + 2])))
    return std::nullopt;
  return ticks_of_seconds(parts[0] * 60.0 + sec);
}

// Adds up the pieces in whatever order they come: "1m30s" is 60 + 30 = 90 seconds. Ticks are
// summed apart from seconds, so "2s9t" is exactly nine ticks more than "2s" with no rounding of
// the tick part.
std::optional<int64_t> parse_duration(const std::string &text) {
  if (text.empty()) return std::nullopt;
  if (text.find(':') != std::string::npos) return parse_clock(text);
  // A run of NUMBER UNIT pieces: h, m, s, ms, t.
  double seconds = 0;
  int64_t ticks = 0;
  size_t i = 0;
  bool any = false;
  while (i < text.size()) {
    size_t start = i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
    // Each piece has to begin with a digit or a point, so signs and blanks fail here. That is why
    // parse_scenario removes the "+" of a time step first.
    if (i == start) return std::nullopt;
    auto v = real(text.substr(start, i - start));
    if (!v) return std::nullopt;
    size_t ustart = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    // A number without a unit leaves this empty and falls through to the refusal below, so "90" is
    // not a duration but "90s" and "90t" are.
    std::string unit = lower(text.substr(ustart, i - ustart));
    if (unit == "h") seconds += *v * 3600;
    else if (unit == "m" || unit == "min") seconds += *v * 60;
    else if (unit == "s") seconds += *v;
    else if (unit == "ms") seconds += *v / 1000;
    else if (unit == "t") {
      // Whole ticks, and no more than the longest time a duration may say (1e8 s).
      if (*v != std::floor(*v) || *v < 0 || *v > 1e8 * kTicks - ticks) return std::nullopt;
      ticks += static_cast<int64_t>(*v);
    } else {
      return std::nullopt;
    }
    any = true;
  }
  if (!any) return std::nullopt;
  auto s = ticks_of_seconds(seconds);
  if (!s) return std::nullopt;
  return *s + ticks;
}

// Splits at white space and keeps quoted texts whole, without their quotes. There is no escape, so
// a quoted text can't contain a quote. When the second vector is asked for, it gets one flag per
// word returned.
std::vector<std::string> split_words(const std::string &line, std::vector<bool> *quoted) {
  std::vector<std::string> out;
  if (quoted) quoted->clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // Looked at only where a word would begin, after the blanks. A "#" inside quotes is never seen
    // here, as the quote branch jumps past the closing quote.
    if (c == '#') break;
    if (c == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw ScenarioError("a quoted text is not closed");
      // An empty pair of quotes still gives a word, an empty one with its flag set.
      out.push_back(line.substr(i + 1, end - i - 1));
      if (quoted) quoted->push_back(true);
      i = end + 1;
      continue;
    }
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '"') ++i;
    out.push_back(line.substr(start, i - start));
    if (quoted) quoted->push_back(false);
  }
  return out;
}

// Stops at the first bad line, so the caller gets a complete scenario or an exception. Times are
// checked for form only; whether an "at" lies before the line above it is not examined here.
Scenario parse_scenario(const std::string &text, const std::string &file) {
  Scenario s;
  s.file = file;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Counted before anything can skip the line, so blank and comment lines keep the numbers in
    // messages in step with the file.
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    try {
      std::vector<bool> quoted;
      auto words = split_words(raw, &quoted);
      if (words.empty()) continue;
      Line line;
      line.file = file;
      line.number = number;
      // Number of leading words that belong to the time: two for "at 1:30", one for "+5s", none
      // when the line starts with its command.
      size_t first = 0;
      if (!quoted[0] && lower(words[0]) == "at") {
        if (words.size() < 2) throw ScenarioError("\"at\" needs a time, as at 1:30");
        auto t = parse_clock(words[1]);
        if (!t) throw ScenarioError("\"" + words[1] + "\" is not a time (write 1:30, 1:02:03 or 90s)");
        line.time = {TimeSpec::At, *t};
        first = 2;
      } else if (!quoted[0] && words[0].size() > 1 && words[0][0] == '+') {
        auto t = parse_duration(words[0].substr(1));
        if (!t) throw ScenarioError("\"" + words[0] + "\" is not a time step (write +5s, +1m30s or +9t)");
        line.time = {TimeSpec::After, *t};
        first = 1;
      }
      if (first >= words.size()) throw ScenarioError("a time with no command");
      LineReader r(std::vector<std::string>(words.begin() + static_cast<long>(first), words.end()),
                   std::vector<bool>(quoted.begin() + static_cast<long>(first), quoted.end()));
      line.command = read_command(r);
      // The source text is cut from the raw line, not rebuilt from the words, so quotes and inner
      // spacing stay as written. Quotes are tracked so that a "#" inside them doesn't end it.
      size_t hash = std::string::npos;
      bool in_quote = false;
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '"') in_quote = !in_quote;
        if (raw[i] == '#' && !in_quote) {
          hash = i;
          break;
        }
      }
      line.source = raw.substr(0, hash);
      while (!line.source.empty() && std::isspace(static_cast<unsigned char>(line.source.back()))) line.source.pop_back();
      size_t lead = line.source.find_first_not_of(" \t");
      line.source = lead == std::string::npos ? "" : line.source.substr(lead);
      s.lines.push_back(std::move(line));
    } catch (const ScenarioError &e) {
      // The one place where the position is added, which covers errors from split_words as well as
      // from the command.
      throw ScenarioError(file + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  return s;
}

Scenario read_scenario(const std::string &path) {
  std::error_code ec;
  // Checked apart because some platforms let a folder be opened as a stream, and it would then
  // read as an empty scenario. The error code overload keeps a missing path from throwing here,
  // leaving it to the message below.
  if (std::filesystem::is_directory(path, ec))
    throw ScenarioError(path + ": is a folder, not a scenario file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path + ": cannot read the scenario file");
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file yields an empty text and so a scenario without lines, not an error. The path is
  // passed on as the file name used in messages.
  return parse_scenario(text.str(), path);
}

}  // namespace sim
