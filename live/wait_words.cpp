/*
 * Turns a scenario's wait condition into a phrase for the guide, and tells waits that stand for
 * someone's call from the rest. Two constant tables drive it, one keyed by kind, name and value,
 * the other by window title. The wording function tries the tables first and builds a sentence
 * from the condition itself when no row fits. The two call checks read the window table alone, and
 * only the last of them asks the running flight, through the host.
 */
#include "live/wait_words.h"

#include <cmath>
#include <cstdio>

#include "sim/names.h"

namespace live {

// The live flight speaks the flight runner's words: its scenario lines, conditions and timeline.
using namespace sim;

namespace {

// Waits on a crew variable or a token, by name and value.
struct StateWords {
  Condition::Kind kind;
  const char *name;   // crew variable, or token name
  double value;       // compared with =
  const char *words;
};
constexpr StateWords kStates[] = {
    {Condition::Crew, "radio", 1, "when the ramp agent calls"},
    {Condition::Crew, "radio", 3, "when the ramp agent calls"},
    {Condition::Crew, "checklist", 0, "when the first officer has finished the checklist"},
    {Condition::Crew, "timeremain", 0, "at blocks off, when the countdown on the dispatch terminal reaches 0"},
    {Condition::Crew, "mode", 10000, "when the first officer has finished the after-landing flow"},
    {Condition::Crew, "mode", 50000, "when the shutdown checklist is complete"},
    {Condition::Token, "dial", 0, "when the first officer has finished the item"},
};

// Windows the crew opens when someone calls, and the crew variable that says the call came.
struct WindowWords {
  const char *title;
  const char *words;
  const char *called;  // crew variable not 0 once the call has come ("" for none)
};
constexpr WindowWords kWindows[] = {
    {"Tarvox Ramp Agent", "when the ramp agent calls", "radio"},
    {"Cabin Interphone", "when the cabin calls", "intercom"},
};

// The title must match exactly; a condition that names its window by number and leaves the text
// empty finds no row. The pointer leads into the constant table, so it stays valid.
const WindowWords *window_row(const Condition &c) {
  for (const auto &w : kWindows)
    if (c.text == w.title) return &w;
  return nullptr;
}

}  // namespace

std::string wait_words(const Condition &c, const Phrases *phrases) {
  switch (c.kind) {
    case Condition::Crew:
    case Condition::Token: {
      const std::string name = c.kind == Condition::Crew ? c.text : token_name(c.id);
      // Only equality uses the table: `radio = 1` gives "when the ramp agent calls", while any
      // other comparison with 1 falls through to the built sentence. The exact comparison of
      // doubles works because the table holds whole numbers.
      if (c.op == CmpOp::Eq)
        for (const auto &s : kStates)
          if (s.kind == c.kind && name == s.name && s.value == c.value) return s.words;
      char value[32];
      std::snprintf(value, sizeof value, "%g", c.value);
      return "when the " + std::string(c.kind == Condition::Crew ? "crew's " : "aircraft's ") +
             (name.empty() ? "value " + std::to_string(c.id) : name) + " is " + cmp_text(c.op) + " " + value;
    }
    case Condition::WindowState:
    case Condition::WindowEvent:
      // The table's words describe a call arriving, so a wait for the same window to close skips
      // them and reads `when "Cabin Interphone" closes`.
      if (c.open)
        if (const WindowWords *w = window_row(c)) return w->words;
      return std::string("when \"") + (c.text.empty() ? "window " + std::to_string(c.id) : c.text) + "\" " +
             (c.open ? "opens" : "closes");
    case Condition::Sound: {
      const std::string path = full_voice_path(c.text);
      const std::string who = speaker(path, "");
      const std::string said = phrases ? phrases->words(path) : "";
      if (said.empty()) return "when the " + (who.empty() ? "crew" : who) + " calls";
      return "when the " + (who.empty() ? "crew" : who) + " says \"" + said + "\"";
    }
    case Condition::Key: {
      const std::string key = key_event_name(c.id);
      return "when the crew sends " + (key.empty() ? "key event " + std::to_string(c.id) : key);
    }
    case Condition::Keys:
      return "when the crew types " + c.text;
    case Condition::Click:
      return "when the crew clicks into \"" + c.text + "\"";
  }
  return "";
}

bool waits_for_a_call(const Condition &c) {
  // Both window kinds count here, while call_has_come accepts the state kind alone.
  if (c.kind == Condition::WindowState || c.kind == Condition::WindowEvent) return c.open && window_row(c);
  if (c.kind != Condition::Crew) return false;
  for (const auto &w : kWindows)
    if (c.text == w.called) return true;
  return false;
}

bool call_has_come(const Condition &c, host::Host &h) {
  if (c.kind != Condition::WindowState || !c.open) return false;
  const WindowWords *w = window_row(c);
  // The order matters: a missing row, then an empty variable name, each end the test before the
  // host is asked.
  return w && *w->called && h.crew(w->called) != 0;
}

}  // namespace live
