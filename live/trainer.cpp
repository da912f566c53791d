#include "live/trainer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/aircraft.h"
#include "host/key_events.h"
#include "host/windows.h"
#include "sim/spot_labels.h"

namespace sim {

namespace {

using C = Command;

bool right_button(C::Kind k) {
  return k == C::RightClick || k == C::RightPress || k == C::RightRelease || k == C::RightHold;
}

bool release_only(C::Kind k) { return k == C::Release || k == C::RightRelease; }

// "Tarvox Dispatch Terminal" -> "the dispatch terminal".
std::string panel_words(const std::string &title) {
  std::string t = title.rfind("Tarvox ", 0) == 0 ? title.substr(7) : title;
  for (auto &c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char *word : {"bar", "terminal", "card", "panel"})
    if (t.size() >= std::strlen(word) && t.compare(t.size() - std::strlen(word), std::string::npos, word) == 0)
      return "the " + t;
  return "the " + t + " panel";
}

const host::PanelWindow *window_of(host::Host &h, const std::string &gauge) {
  for (const auto &w : h.windows().panels())
    for (const auto &g : w.spec.gauges)
      if (g.module == gauge) return &w;
  return nullptr;
}

std::string seconds_words(int64_t ticks) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", std::round(10.0 * static_cast<double>(ticks) / host::kTicksPerSecond) / 10);
  return buf;
}

std::string spot_name(const Command &c) {
  if (c.point) return "the point " + std::to_string(c.point->first) + "," + std::to_string(c.point->second);
  int i = find_spot(c.names[0], c.spot);
  return i < 0 ? c.spot : spot_label(c.names[0], i);
}

}  // namespace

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

Trainer::Trainer(const Scenario &scenario) : scenario_(scenario) {
  for (const auto &l : scenario.lines) total_ += captain_line(l) ? 1 : 0;
}

bool Trainer::comes_up(const Line &line, int64_t due, host::Host &h) {
  current_ = &line;
  if (line.command.kind == C::Note) section_ = line.command.text;
  waiting_ = captain_line(line);
  if (!waiting_) return false;
  ++step_;
  due_ = due;
  seen_ = 0;
  second_ = -1;
  if (line.time.kind == TimeSpec::At) {
    // The time of day runs with the flight: the seconds it will read at the written moment.
    double at = h.token(host::kTimeOfDayToken) + static_cast<double>(due - h.tick()) / host::kTicksPerSecond;
    second_ = static_cast<int>(std::fmod(std::floor(at), 60.0));
    if (second_ < 0) second_ += 60;
  }
  return true;
}

bool Trainer::done(const Line &line, host::Host &h) {
  const Command &c = line.command;
  switch (c.kind) {
    case C::DialTo:
      if (std::lround(h.token(host::kDialToken)) != std::lround(c.value)) return false;
      break;
    case C::Window: {
      const host::PanelWindow *w = c.text.empty() ? h.windows().by_ident(static_cast<int>(c.id)) : h.windows().by_title(c.text);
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
      int spot = -1;
      if (c.kind != C::Dial && !c.point) spot = find_spot(c.names[0], c.spot);
      const std::string spot_text = "spot " + std::to_string(spot);
      for (; cursor_ < entries.size() && seen_ < needed; ++cursor_) {
        const host::Entry &e = entries[cursor_];
        if (e.actor != "captain") continue;
        bool hit = false;
        if (c.kind == C::Dial) {
          hit = e.kind == host::Kind::KeyEvent && static_cast<uint32_t>(e.a) == (c.flag ? host::kDialUp : host::kDialDown);
        } else if (e.kind == host::Kind::Click && e.name == c.names[0] && (spot < 0 || e.text == spot_text)) {
          auto bits = static_cast<uint32_t>(e.c);
          hit = release_only(c.kind) ? (bits & (gauge::kLeftPress | gauge::kRightPress)) == 0
                                     : (bits & (right_button(c.kind) ? gauge::kRightPress : gauge::kLeftPress)) != 0;
        }
        seen_ += hit ? 1 : 0;
      }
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
  if (&line == current_ && waiting_ && second_ >= 0) {
    char when[48];
    std::snprintf(when, sizeof when, " when the clock's seconds read %02d", second_);
    text += when;
  }
  if (w && !w->open) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    text = "Open \"" + w->spec.title + "\" from the Windows menu, then " + text;
  }
  return text;
}

const Line *Trainer::next_captain_line(size_t from) const {
  for (size_t i = from; i < scenario_.lines.size(); ++i)
    if (captain_line(scenario_.lines[i])) return &scenario_.lines[i];
  return nullptr;
}

std::string Trainer::guide_json(host::Host &h) const {
  auto q = [](const std::string &s) { return host::json_quoted(s); };
  // While the simulator's part runs, the step named is the captain's next.
  std::string step = ",\"step\":" + std::to_string(waiting_ || finished_ ? step_ : step_ + 1) +
                     ",\"of\":" + std::to_string(total_);
  if (finished_ || !current_)
    return "{\"text\":" + q(!finished_ ? ""
                              : !stopped_.empty() ? "The day's lines stopped here (" + stopped_ + "): fly on by hand, or Restart"
                                                  : "The day is flown. Choose another flight, or Restart to fly it again") +
           ",\"section\":" + q(section_) + ",\"done\":true" + step + "}";
  const Line *line = current_;
  // What the simulator's part waits for, when it waits: the person may be the one to bring it.
  std::string until;
  if (!waiting_ && current_->command.kind == C::WaitUntil) {
    until = current_->source.substr(current_->source.find("until") + 6);
    size_t max = until.rfind(" max ");
    if (max != std::string::npos) until.resize(max);
  }
  if (!waiting_) {
    // The simulator's part runs: the guide names what the captain does next.
    line = next_captain_line(static_cast<size_t>(current_ - scenario_.lines.data()) + 1);
    if (!line)
      return "{\"text\":" + q("Nothing more for the captain: the flight ends by itself") + ",\"section\":" + q(section_) +
             ",\"wait\":1" + step + "}";
  }
  const Command &c = line->command;
  std::string gauge, spot, control;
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
  double wait = waiting_ ? std::max<double>(0, static_cast<double>(due_ - h.tick()) / host::kTicksPerSecond) : 1;
  char w[32];
  std::snprintf(w, sizeof w, "%.0f", std::ceil(wait));
  return "{\"text\":" + q(action_text(*line, h)) + ",\"section\":" + q(section_) + ",\"gauge\":" + q(gauge) +
         ",\"spot\":" + q(spot) + ",\"control\":" + q(control) + ",\"wait\":" + w +
         ",\"now\":" + (waiting_ ? "true" : "false") + ",\"until\":" + q(until) + ",\"line\":" + q(line->where()) +
         ",\"second\":" + std::to_string(second()) +
         step + "}";
}

}  // namespace sim
