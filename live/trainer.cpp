/*
 * Follows a scenario beside a person flying it: it tells the captain's lines from the simulator's,
 * decides when the captain has done one, and words the present or next step for the page.
 * comes_up() must be called for a line before done() is polled on it, and guide_json() then reads
 * the state the two leave. A line's place is found by subtracting pointers, so each line handed in
 * must be an element of scenario_.lines. The journal cursor only moves forward, so one act never
 * counts for two lines.
 */
#include "live/trainer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/aircraft.h"
#include "host/key_events.h"
#include "host/windows.h"
#include "live/wait_words.h"
#include "sim/names.h"
#include "sim/spot_labels.h"

namespace live {

// The live flight speaks the flight runner's words: its scenario lines, conditions and timeline.
using namespace sim;

namespace {

using C = Command;

bool right_button(C::Kind k) {
  return k == C::RightClick || k == C::RightPress || k == C::RightRelease || k == C::RightHold;
}

// A hold is not among these: it is matched by its press.
bool release_only(C::Kind k) { return k == C::Release || k == C::RightRelease; }

// "Tarvox Dispatch Terminal" -> "the dispatch terminal".
std::string panel_words(const std::string &title) {
  // A title that already ends in one of the listed words is left alone, and others gain "panel":
  // "Radio" becomes "the radio panel". The length test comes first so that the subtraction cannot
  // wrap on a short title.
  std::string t = title.rfind("Tarvox ", 0) == 0 ? title.substr(7) : title;
  for (auto &c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char *word : {"bar", "terminal", "card", "panel"})
    if (t.size() >= std::strlen(word) && t.compare(t.size() - std::strlen(word), std::string::npos, word) == 0)
      return "the " + t;
  return "the " + t + " panel";
}

// Finds the first window carrying the gauge, open or closed, so callers must look at open
// themselves. Null when no window has it.
const host::PanelWindow *window_of(host::Host &h, const std::string &gauge) {
  for (const auto &w : h.windows().panels())
    for (const auto &g : w.spec.gauges)
      if (g.module == gauge) return &w;
  return nullptr;
}

// Seconds as the cockpit clock counts them (the simulator's, whatever the page's speed).
std::string seconds_words(int64_t ticks) {
  // Rounding to tenths first lets %g print short numbers: 2 s reads "2" and 1.25 s reads "1.3".
  char buf[48];
  std::snprintf(buf, sizeof buf, "%g s by the clock",
                std::round(10.0 * static_cast<double>(ticks) / host::kTicksPerSecond) / 10);
  return buf;
}

// The clock's seconds of the minute (0 to 59) at a tick, from the time of day now.
int clock_second_at(host::Host &h, int64_t tick) {
  // Works for past and coming ticks alike. With the time of day at 3725.4 and a tick 30 s ahead,
  // the sum is 3755.4, which floors to 3755 and leaves 35. A tick before midnight can go negative:
  // -5 leaves -5, which the last line turns into 55.
  double at = h.token(host::kTimeOfDayToken) + static_cast<double>(tick - h.tick()) / host::kTicksPerSecond;
  int s = static_cast<int>(std::fmod(std::floor(at), 60.0));
  return s < 0 ? s + 60 : s;
}

// The first officer's checklist voices, by topic folder.
constexpr const char *kChecklistFolders[] = {"pf", "bs", "bt", "bto", "ds", "app", "ldg", "shutdown", "aldg"};

// A spot that is not found keeps the name the scenario gave it. Except for a point, names must
// hold at least one entry.
std::string spot_name(const Command &c) {
  if (c.point) return "the point " + std::to_string(c.point->first) + "," + std::to_string(c.point->second);
  int i = find_spot(c.names[0], c.spot);
  return i < 0 ? c.spot : spot_label(c.names[0], i);
}

}  // namespace

// The step count, the waiting and the look-ahead all rest on this choice, so a new command of the
// captain's has to be added here and also to done() and action_text().
bool captain_line(const Line &line) {
  switch (line.command.kind) {
    case C::Click: case C::RightClick: case C::Press: case C::Release: case C::RightPress:
    case C::RightRelease: case C::Hold: case C::RightHold: case C::Dial: case C::DialTo:
      return true;
    case C::Window:
      return line.command.spot == "open" || line.command.spot == "close";
    case C::Brake:  // the parking brake lever is the captain's
      return true;
    default:
      return false;
  }
}

Trainer::Trainer(const Scenario &scenario, const Phrases *phrases) : scenario_(scenario), phrases_(phrases) {
  for (const auto &l : scenario.lines) total_ += captain_line(l) ? 1 : 0;
}

// Returns true when the flight must wait for the person. The simulator's lines still become the
// current one, since the guide looks ahead from there, and a note line names the section shown
// from then on.
bool Trainer::comes_up(const Line &line, int64_t due, host::Host &h) {
  current_ = &line;
  line_due_ = due;
  if (line.command.kind == C::Note) section_ = line.command.text;
  waiting_ = captain_line(line);
  if (!waiting_) return false;
  ++step_;
  due_ = due;
  // The count starts afresh, but the journal cursor is left alone, so an act made shortly before
  // its line came up still counts. second_ stays -1 unless the line is written for a fixed time.
  seen_ = 0;
  second_ = -1;
  // The time of day runs with the flight: the seconds it will read at the written moment.
  if (line.time.kind == TimeSpec::At) second_ = clock_second_at(h, due);
  return true;
}

// Polled until it returns true. Dial settings, windows and the brake are judged by their present
// state, so one already as asked is done at once; clicks and dial turns are counted from the
// journal.
bool Trainer::done(const Line &line, host::Host &h) {
  const Command &c = line.command;
  switch (c.kind) {
    case C::DialTo:
      if (std::lround(h.token(host::kDialToken)) != std::lround(c.value)) return false;
      break;
    case C::Window: {
      const host::PanelWindow *w = c.text.empty() ? h.windows().by_ident(static_cast<int>(c.id)) : h.windows().by_title(c.text);
      // A window that cannot be found counts as done, so it does not hold the flight up.
      if (w && w->open != (c.spot == "open")) return false;
      break;
    }
    case C::Brake:
      if ((h.token(host::kParkingBrakeToken) != 0) != c.flag) return false;
      break;
    default: {
      // The person's own actions in the journal since the last line they did.
      const auto &entries = h.journal().entries();
      const int needed = c.kind == C::Dial || c.kind == C::Click || c.kind == C::RightClick ? c.count : 1;
      // The spot stays -1 for a point or an unknown name, and then a click on any part of the
      // gauge matches.
      int spot = -1;
      if (c.kind != C::Dial && !c.point) spot = find_spot(c.names[0], c.spot);
      const std::string spot_text = "spot " + std::to_string(spot);
      int64_t first_hit = -1;
      const int seen_before = seen_;
      // Stops as soon as the count is met, leaving later entries to the next line: of three clicks
      // where two are needed, the third is still unread. Progress stays in seen_ between calls.
      for (; cursor_ < entries.size() && seen_ < needed; ++cursor_) {
        const host::Entry &e = entries[cursor_];
        if (e.actor != "captain") continue;
        bool hit = false;
        if (c.kind == C::Dial) {
          hit = e.kind == host::Kind::KeyEvent && static_cast<uint32_t>(e.a) == (c.flag ? host::kDialUp : host::kDialDown);
        } else if (e.kind == host::Kind::Click && e.name == c.names[0] && (spot < 0 || e.text == spot_text)) {
          auto bits = static_cast<uint32_t>(e.c);
          // A release is an entry with neither press bit set; the other kinds need the press bit
          // of their own button.
          hit = release_only(c.kind) ? (bits & (gauge::kLeftPress | gauge::kRightPress)) == 0
                                     : (bits & (right_button(c.kind) ? gauge::kRightPress : gauge::kLeftPress)) != 0;
        }
        seen_ += hit ? 1 : 0;
        if (hit && first_hit < 0) first_hit = e.tick;
      }
      // Only the line's first act is held to the second, so a click wanted three times is noted
      // once at most. The note goes into the same journal the loop walks, so it is added after the
      // loop. A missed second does not keep the step from being done.
      if (second_ >= 0 && seen_before == 0 && first_hit >= 0 && clock_second_at(h, first_hit) != second_) note_missed(first_hit, h);
      if (seen_ < needed) return false;
      break;
    }
  }
  waiting_ = false;
  return true;
}

std::string Trainer::action_text(const Line &line, host::Host &h) const {
  const Command &c = line.command;
  switch (c.kind) {
    case C::Dial: {
      std::string text = std::string("Turn the command dial ") + (c.flag ? "up" : "down");
      if (c.count > 1) text += " " + std::to_string(c.count) + " steps";
      if (c.flag && h.crew("checklist") != 0) text += ": the first officer reads the next item";
      return text;
    }
    case C::DialTo:
      return "Turn the command dial to " + std::to_string(std::lround(c.value));
    case C::Brake:
      return c.flag ? "Set the parking brake (B)" : "Release the parking brake (B)";
    case C::Window: {
      // A window that is not found is called by the scenario's own title for it.
      const host::PanelWindow *w = c.text.empty() ? h.windows().by_ident(static_cast<int>(c.id)) : h.windows().by_title(c.text);
      std::string title = w ? w->spec.title : c.text;
      return c.spot == "open" ? "Open \"" + title + "\" from the Windows menu"
                              : "Close \"" + title + "\" (× on its title)";
    }
    default: break;
  }
  const host::PanelWindow *w = window_of(h, c.names[0]);
  std::string panel = w ? panel_words(w->spec.title) : c.names[0];
  std::string spot = spot_name(c);
  std::string text;
  switch (c.kind) {
    case C::Click: text = "Press " + spot + " on " + panel; break;
    case C::RightClick: text = "Right-click " + spot + " on " + panel; break;
    case C::Press: text = "Press and hold " + spot + " on " + panel; break;
    case C::RightPress: text = "Right-press and hold " + spot + " on " + panel; break;
    case C::Release: case C::RightRelease: text = "Let go of " + spot + " on " + panel; break;
    case C::Hold: text = "Hold " + spot + " on " + panel + " for " + seconds_words(c.ticks); break;
    case C::RightHold: text = "Right-hold " + spot + " on " + panel + " for " + seconds_words(c.ticks); break;
    default: break;
  }
  if ((c.kind == C::Click || c.kind == C::RightClick) && c.count > 1) text += ", " + std::to_string(c.count) + " times";
  // second_ belongs to the current line, so a later step shown in advance gets no seconds.
  if (&line == current_ && waiting_ && second_ >= 0) {
    char when[48];
    std::snprintf(when, sizeof when, " when the clock's seconds read %02d", second_);
    text += when;
  }
  // A click on a closed panel needs its window first, so the sentence is turned round: "Press ..."
  // becomes "Open ... from the Windows menu, then press ...".
  if (w && !w->open) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    text = "Open \"" + w->spec.title + "\" from the Windows menu, then " + text;
  }
  return text;
}

// The search includes the line at from, so callers pass the one after the current line to look
// ahead. Null when the captain has nothing left.
const Line *Trainer::next_captain_line(size_t from) const {
  for (size_t i = from; i < scenario_.lines.size(); ++i)
    if (captain_line(scenario_.lines[i])) return &scenario_.lines[i];
  return nullptr;
}

void Trainer::note_missed(int64_t at_tick, host::Host &h) {
  char text[512];
  // The next wait for a call, however many of the person's steps come first.
  std::string next;
  for (size_t i = static_cast<size_t>(current_ - scenario_.lines.data()) + 1; i < scenario_.lines.size(); ++i)
    if (scenario_.lines[i].command.kind == C::WaitUntil && waits_for_a_call(scenario_.lines[i].command.cond)) {
      next = wait_words(scenario_.lines[i].command.cond, phrases_);
      break;
    }
  // Text beyond the buffer is cut off, not overrun. The temporary strings behind the c_str() calls
  // live until the call has returned.
  std::snprintf(text, sizeof text,
                "%s went at :%02d, not :%02d. The crew picks the day's events from those seconds, so this day "
                "goes otherwise than the guide's%s; the guide waits for each such call only for its time, then "
                "the day goes on.",
                spot_name(current_->command).c_str(), clock_second_at(h, at_tick), second_,
                next.empty() ? "" : (": what it waits for next (" + next + ") may not come").c_str());
  missed_ = text;
  h.journal().add({h.tick(), host::Kind::Note, "trainer", "trainer", missed_});
}

// Gives the middle of a panel's close spot, but only while the current step is a click on that
// very spot and ident is the open window carrying it. A spot at x 100 and 20 wide gives 110.
std::optional<Trainer::SpotPoint> Trainer::close_spot(int ident, host::Host &h) const {
  if (!waiting_ || !current_ || finished_) return std::nullopt;
  const Command &c = current_->command;
  if (c.kind != C::Click || c.point || c.names.empty() || !h.has_gauge(c.names[0])) return std::nullopt;
  const int spot = find_spot(c.names[0], c.spot);
  // Indexes are compared, not names, so a spot the scenario calls by another name still matches if
  // both lead to the same place.
  if (spot < 0 || spot != find_spot(c.names[0], "close")) return std::nullopt;
  const host::PanelWindow *w = window_of(h, c.names[0]);
  if (!w || !w->open || w->spec.ident != ident) return std::nullopt;
  const auto spots = h.gauge(c.names[0]).spots();
  if (static_cast<size_t>(spot) >= spots.size()) return std::nullopt;
  const gauge::ClickSpot *s = spots[static_cast<size_t>(spot)];
  return SpotPoint{c.names[0], s->x + s->w / 2, s->y + s->h / 2};
}

// Starts at the current line, so a wait already running is found. A captain's line met first ends
// the search with null.
const Line *Trainer::wait_before_next() const {
  if (!current_) return nullptr;
  for (size_t i = static_cast<size_t>(current_ - scenario_.lines.data()); i < scenario_.lines.size(); ++i) {
    const Line &l = scenario_.lines[i];
    if (captain_line(l)) return nullptr;
    if (l.command.kind == C::WaitUntil) return &l;
  }
  return nullptr;
}

// Gives -1 when no time can be told: a wait of unknown length comes first, or no captain's line
// follows. current_ must be set.
int64_t Trainer::ticks_to_next(host::Host &h) const {
  if (wait_before_next()) return -1;
  size_t i = static_cast<size_t>(current_ - scenario_.lines.data());
  // The line the flight is at runs at its own tick; those after it follow from there.
  int64_t at = std::max(line_due_, h.tick());
  if (scenario_.lines[i].command.kind == C::Run) at += scenario_.lines[i].command.ticks;
  for (++i; i < scenario_.lines.size(); ++i) {
    const Line &l = scenario_.lines[i];
    if (l.time.kind == TimeSpec::At) at = std::max(at, l.time.ticks);
    else if (l.time.kind == TimeSpec::After) at += l.time.ticks;
    if (captain_line(l)) return std::max<int64_t>(0, at - h.tick());
    if (l.command.kind == C::Run) at += l.command.ticks;
  }
  return -1;
}

// True when the simulator's wait has had its call, so the guide shows the captain's next step as
// due now.
bool Trainer::waits_on_person(host::Host &h) const {
  if (waiting_ || !current_ || current_->command.kind != C::WaitUntil) return false;
  return call_has_come(current_->command.cond, h);
}

// Returns the checklist line last read out, or the JSON word null. The search runs back from the
// newest entry and stops at the first officer's latest voice, even when that is no checklist item,
// so an older item is not shown again. Looking at 400 entries at most bounds the work.
std::string Trainer::item_json(host::Host &h) const {
  if (!phrases_ || h.crew("checklist") == 0) return "null";
  const auto &entries = h.journal().entries();
  // The first officer's last checklist voice, not long ago.
  for (size_t n = entries.size(), looked = 0; n > 0 && looked < 400; --n, ++looked) {
    const host::Entry &e = entries[n - 1];
    if (e.kind != host::Kind::SoundStart || speaker(e.text, e.actor) != "first officer") continue;
    const std::string path = short_voice_path(e.text);
    const size_t slash = path.find('\\');
    bool checklist = false;
    // The whole folder name is compared, so "bt" does not match "bto".
    for (const char *f : kChecklistFolders) checklist = checklist || path.compare(0, slash, f) == 0;
    const std::string &words = phrases_->words(e.text);
    if (!checklist || words.empty()) return "null";
    // "Oxygen: tested, hundred percent." splits into "Oxygen" and "tested, hundred percent"; words
    // without a colon are all challenge.
    const size_t colon = words.find(':');
    std::string challenge = colon == std::string::npos ? words : words.substr(0, colon);
    std::string response = colon == std::string::npos ? "" : words.substr(colon + 1);
    while (!response.empty() && response.front() == ' ') response.erase(0, 1);
    // Read as a checklist line: "Oxygen" ... "tested, hundred percent", no full stop.
    std::string &last = response.empty() ? challenge : response;
    if (!last.empty() && last.back() == '.') last.pop_back();
    return "{\"challenge\":" + host::json_quoted(challenge) + ",\"response\":" + host::json_quoted(response) + "}";
  }
  return "null";
}

std::string Trainer::guide_json(host::Host &h) const {
  auto q = [](const std::string &s) { return host::json_quoted(s); };
  // While the simulator's part runs, the step named is the captain's next; once the last is
  // done, the count stays at the last.
  const int shown_step = waiting_ || finished_ ? step_ : std::min(step_ + 1, total_);
  std::string step = ",\"step\":" + std::to_string(shown_step) + ",\"of\":" + std::to_string(total_) +
                     ",\"missed\":" + q(missed_);
  if (finished_ || !current_)
    return "{\"text\":" + q(!finished_ ? ""
                              : !stopped_.empty() ? "The day's lines stopped here (" + stopped_ + "): fly on by hand, or Restart"
                                                  : "The day is flown. Choose another flight, or Restart to fly it again") +
           ",\"section\":" + q(section_) + ",\"done\":true" + step + "}";
  const Line *line = current_;
  // What the simulator's part waits for, when it waits, in a pilot's words.
  std::string until;
  if (!waiting_)
    if (const Line *w = wait_before_next()) until = wait_words(w->command.cond, phrases_);
  bool now = waiting_ || waits_on_person(h);
  if (!waiting_) {
    // The simulator's part runs: the guide names what the captain does next.
    line = next_captain_line(static_cast<size_t>(current_ - scenario_.lines.data()) + 1);
    // With no captain's line left, a shorter object is sent, with a wait of -1 and nothing to
    // mark.
    if (!line)
      return "{\"text\":" + q("Nothing more for the captain: the flight ends by itself") + ",\"section\":" + q(section_) +
             ",\"wait\":-1,\"now\":false,\"until\":\"\"" + step + "}";
  }
  const Command &c = line->command;
  std::string gauge, spot, control;
  // control names what lies outside the panels. A step on a closed panel asks for its window and
  // still sends its gauge and spot; a point sends no spot name.
  if (c.kind == C::Dial) control = c.flag ? "dial-up" : "dial-down";
  else if (c.kind == C::DialTo) control = h.token(host::kDialToken) < c.value ? "dial-up" : "dial-down";
  else if (c.kind == C::Window) control = c.spot == "open" ? "open-window" : "";
  else if (c.kind == C::Brake) control = "brake";
  else {
    const host::PanelWindow *w = window_of(h, c.names[0]);
    if (w && !w->open) control = "open-window";
    gauge = c.names[0];
    spot = c.point ? "" : spot_name(c);
  }
  // Three cases: the captain's own line counts down to its due tick, a step open to the person now
  // is 0, and otherwise the time is worked out from the lines ahead.
  int64_t ticks = waiting_ ? std::max<int64_t>(0, due_ - h.tick()) : now ? 0 : ticks_to_next(h);
  char w[32];
  // Rounding up keeps the count at 1 until the moment itself: 0.2 s left shows 1. Unknown times
  // are sent as -1.
  std::snprintf(w, sizeof w, "%.0f", ticks < 0 ? -1.0 : std::ceil(static_cast<double>(ticks) / host::kTicksPerSecond));
  return "{\"text\":" + q(action_text(*line, h)) + ",\"section\":" + q(section_) + ",\"gauge\":" + q(gauge) +
         ",\"spot\":" + q(spot) + ",\"control\":" + q(control) + ",\"wait\":" + w +
         ",\"now\":" + (now ? "true" : "false") + ",\"until\":" + q(now ? "" : until) + ",\"line\":" + q(line->where()) +
         ",\"second\":" + std::to_string(second()) + ",\"item\":" + item_json(h) + step + "}";
}

}  // namespace live
