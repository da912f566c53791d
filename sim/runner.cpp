/*
 * Plays a scenario against a simulated host. The main loop works out when each line is due, steps
 * the host up to that tick and executes the line. Button releases and spaced dial steps wait in a
 * queue ordered by tick, undecided expectations in a pending list, and each step serves both after
 * the host's cycle. Conditions are judged from the host's journal or its present state. The host
 * must exist before a line is executed, and once stopped_ is set no further line is run.
 */
#include "sim/runner.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <thread>

#include "host/key_events.h"
#include "host/sounds.h"
#include "host/text_util.h"
#include "host/windows.h"
#include "sim/condition_match.h"
#include "sim/names.h"
#include "speech/commands.h"
#include "sim/spot_labels.h"
#include "sim/timeline.h"
#ifdef TARVOX_SPEECH
#include "speech/captain.h"
#endif

namespace sim {

namespace {

using host::kCloseWindow, host::kDialDown, host::kDialToken, host::kDialUp, host::kOpenWindow;
// These are the tokens that sim/names.cpp calls hour, second and time_of_day. Setting one from a
// scenario stops a running clock first.
constexpr uint32_t kClockTokens[] = {3, 5, 557};

std::string seconds_text(int64_t ticks) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1fs", static_cast<double>(ticks) / host::kTicksPerSecond);
  return buf;
}

}  // namespace

// The progress of one wait or expectation between looks at the journal. The line is borrowed, so
// the Line given to execute has to outlive this object; run passes the scenario's own lines.
struct Runner::Pending {
  const Line *line = nullptr;
  Condition cond;
  int64_t deadline = -1;  // last tick it may be seen at; -1: decided at once
  // Index of the next journal entry to read. It moves forward only, so no entry is counted twice.
  size_t scan = 0;
  int seen = 0;
  int64_t first_seen = -1;
  bool done = false;
  // Set for a wait, whose loop reads satisfied and records a timeout itself.
  bool wait = false;
  bool satisfied = false;
  // For each actor, the names of the keys pressed so far and the number of releases.
  std::map<std::string, std::pair<std::vector<std::string>, int>> typing;
};

Runner::Runner(const Scenario &scenario, RunOptions options)
    : scenario_(scenario), options_(std::move(options)) {}

// Defined here because destroying the pending items needs the complete Pending type.
Runner::~Runner() = default;

host::Host &Runner::host() {
  ensure_host();
  return *host_;
}

host::Aircraft &Runner::aircraft() {
  ensure_host();
  return *aircraft_;
}

int Runner::failures() const {
  int n = 0;
  for (const auto &o : outcomes_) n += o.passed ? 0 : 1;
  return n;
}

// Builds the host at first use; later calls return at once. The on_host hook runs before the
// aircraft is built, so it may use the host but must not ask for aircraft().
void Runner::ensure_host() {
  if (host_) return;
  host_ = std::make_unique<host::Host>(options_.host);
  if (on_host) on_host(*host_);
  aircraft_ = std::make_unique<host::Aircraft>(*host_, options_.aircraft);
  // This moment and this tick are the base from which step paces a real-time flight.
  wall_start_ = last_progress_ = std::chrono::steady_clock::now();
  wall_tick0_ = host_->tick();
}

// Queueing runs nothing. A caller that wants an action due now to happen before the next host
// cycle has to call run_actions itself.
void Runner::schedule(int64_t tick, std::function<void()> action) { actions_.emplace(tick, std::move(action)); }

void Runner::run_actions() {
  while (!actions_.empty() && actions_.begin()->first <= host_->tick()) {
    // The action leaves the queue before it is called, so it may schedule others without upsetting
    // this loop. One scheduled for the present tick runs in the same pass.
    auto action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action();
  }
}

// The order counts: the host runs its cycle, pending expectations are judged, then due actions
// run. What an action does is therefore first seen by those expectations in the next step.
void Runner::step() {
  host_->run(1);
  ++cycles_;
  check_pending();
  run_actions();
  if (on_step) on_step();
  int64_t t = host_->tick();
  if (options_.realtime) {
    double speed = options_.speed > 0 ? options_.speed : 1.0;
    // The due time is counted from the start, not from the last step, so small sleeping errors do
    // not add up. At speed 2, ten simulated seconds are due five real seconds after the start.
    auto due = wall_start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>((t - wall_tick0_) / (host::kTicksPerSecond * speed)));
    std::this_thread::sleep_until(due);
  }
  // The wall clock is read only at ticks divisible by 1024, and the line is redrawn only when more
  // than 200 ms have passed.
  if (options_.progress && (t & 1023) == 0) {
    auto now = std::chrono::steady_clock::now();
    if (now - last_progress_ > std::chrono::milliseconds(200)) {
      last_progress_ = now;
      std::fprintf(stderr, "\r  %s of %s simulated  ", format_time(t).c_str(),
                   end_tick_ > t ? format_time(end_tick_).c_str() : "?");
      std::fflush(stderr);
    }
  }
}

// Actions already due run even when the target is the present tick and no step follows. A negative
// stop_at means no stop. A target equal to stop_at is reached without setting stopped_, because
// the loop ends first.
void Runner::advance_to(int64_t tick) {
  run_actions();
  while (host_->tick() < tick) {
    if (options_.stop_at >= 0 && host_->tick() >= options_.stop_at) {
      stopped_ = true;
      return;
    }
    step();
  }
}

host::Gauge &Runner::gauge_of(const Line &line, const std::string &panel) {
  if (!host_->has_gauge(panel))
    throw ScenarioError(line.where() + ": " + panel + " is not loaded (load it first)");
  return host_->gauge(panel);
}

// find_spot is given just the panel's name, so its index is checked against the spots the loaded
// gauge has: with 12 spots, index 12 is refused.
int Runner::spot_of(const Line &line, const std::string &panel, const std::string &name) {
  host::Gauge &g = gauge_of(line, panel);
  int count = static_cast<int>(g.spots().size());
  int i = find_spot(panel, name);
  if (i < 0) {
    std::string list;
    for (const auto &l : spot_labels(panel)) list += (list.empty() ? "" : ", ") + std::string(l.label);
    throw ScenarioError(line.where() + ": " + panel + " has no spot \"" + name + "\"" +
                        (list.empty() ? " (name its spots #0 to #" + std::to_string(count - 1) + ")"
                                      : " (its spots: " + list + ")"));
  }
  if (i >= count)
    throw ScenarioError(line.where() + ": " + panel + " has " + std::to_string(count) +
                        " click spots; \"" + name + "\" would be spot " + std::to_string(i));
  return i;
}

// A condition may give a window by title or by ident, and the title wins. Without either match the
// result is empty.
std::string Runner::window_title(const Condition &c) {
  if (!c.text.empty()) return c.text;
  const host::PanelWindow *w = host_->windows().by_ident(static_cast<int>(c.id));
  return w ? w->spec.title : "";
}

// Carries out one line at the present tick. Run and WaitUntil step the host inside this call,
// while holds, spaced clicks and timed expectations leave work behind for later steps. The caller
// has to look at stopped_ afterwards.
void Runner::execute(const Line &line) {
  using C = Command;
  const Command &c = line.command;
  host::Host &h = *host_;
  auto note = [&](const std::string &text) { h.journal().add({h.tick(), host::Kind::Note, "host", "scenario", text}); };
  switch (c.kind) {
    case C::Load:
      for (const auto &n : c.names) {
        // A gauge that is already loaded is left as it is, so naming it again does no harm.
        if (h.has_gauge(n)) continue;
        try {
          h.load(n);
        } catch (const std::exception &e) {
          // Puts the scenario line in front of the host's own message.
          throw std::runtime_error(line.where() + ": " + e.what());
        }
      }
      break;
    case C::LoadAll:
      try {
        h.load_panel();
      } catch (const std::exception &e) {
        throw std::runtime_error(line.where() + ": " + e.what());
      }
      break;
    case C::Unload:
      // Called for its check: it throws with the line's place when the gauge is not loaded.
      gauge_of(line, c.names[0]);
      h.unload(c.names[0]);
      break;
    case C::Click:
    case C::RightClick:
    case C::Press:
    case C::Release:
    case C::RightPress:
    case C::RightRelease:
    case C::Hold:
    case C::RightHold: {
      const std::string panel = c.names[0];
      host::Gauge &g = gauge_of(line, panel);
      int x, y;
      bool repeat = false;
      // A written point is used as it stands, without looking up a spot, so repeat stays false.
      if (c.point) {
        x = c.point->first;
        y = c.point->second;
      } else {
        int i = spot_of(line, panel, c.spot);
        const gauge::ClickSpot *s = g.spots()[static_cast<size_t>(i)];
        // Aims at the middle of the spot: x 100 and width 21 give 110.
        x = s->x + s->w / 2;
        y = s->y + s->h / 2;
        repeat = (s->mask & gauge::kRepeat) != 0;
      }
      host::Host *hp = &h;
      bool right = c.kind == C::RightClick || c.kind == C::RightPress || c.kind == C::RightRelease ||
                   c.kind == C::RightHold;
      // Both lambdas may run many ticks later, when the Line is gone (act_on_speech passes a local
      // one), so they hold copies of the panel name and position.
      auto press = [hp, panel, x, y, right] {
        if (right) hp->right_press(panel, x, y);
        else hp->press(panel, x, y);
      };
      auto release = [hp, panel, x, y, right] {
        if (right) hp->right_release(panel);
        else hp->release(panel, x, y);
      };
      switch (c.kind) {
        case C::Click:
        case C::RightClick:
          // A quick click: a repeating spot is let go before the next cycle (one step); any
          // other spot is held for one cycle so the panel sees the button down.
          for (int k = 0; k < c.count; ++k) {
            // Clicks start two ticks apart. Three left clicks on an ordinary spot at tick 100
            // press at 100, 102 and 104 and release at 101, 103 and 105.
            int64_t at = h.tick() + 2 * k;
            schedule(at, press);
            // A right click is also let go in the tick of its press. The press is queued first,
            // and the queue has to keep that order for equal ticks.
            schedule(repeat || right ? at : at + 1, release);
          }
          // Makes the first press happen now instead of after the next host cycle.
          run_actions();
          break;
        case C::Press:
        case C::RightPress: press(); break;
        case C::Release:
        case C::RightRelease: release(); break;
        default:
          // Hold and RightHold: the button goes down now and the release is queued, so following
          // lines can run while it is held.
          press();
          schedule(h.tick() + c.ticks, release);
          break;
      }
      break;
    }
    case C::Dial:
      // All these steps are sent in the same tick; DialTo spreads its steps out.
      for (int k = 0; k < c.count; ++k) h.key_event(c.flag ? kDialUp : kDialDown, 0, "captain");
      break;
    case C::DialTo: {
      // One step counts as 10 units, and halves round away from zero: from 100 to 145 is 4.5, so 5
      // steps up. A negative result turns the dial down. The number is fixed here and not
      // corrected if the token changes on the way.
      int steps = static_cast<int>(std::lround((c.value - h.token(kDialToken)) / 10.0));
      host::Host *hp = &h;
      for (int k = 0; k < std::abs(steps); ++k)
        schedule(h.tick() + 2 * k, [hp, up = steps > 0] { hp->key_event(up ? kDialUp : kDialDown, 0, "captain"); });
      run_actions();
      break;
    }
    case C::KeyEvent:
      h.key_event(c.id, static_cast<int32_t>(c.value), "captain");
      break;
    case C::SetToken:
      for (uint32_t t : kClockTokens)
        if (c.id == t && aircraft_->clock_running()) {
          aircraft_->run_clock(false);
          note("clock stopped: token " + std::to_string(c.id) + " is set by the scenario");
        }
      h.set_token(c.id, c.value);
      break;
    case C::RampToken: {
      // The starting value has to be set first, because the note reads it back and ramp_token is
      // given just the target and the duration.
      if (c.has_from) h.set_token(c.id, c.from);
      std::string name = token_name(c.id);
      char buf[128];
      std::snprintf(buf, sizeof buf, "ramp %s from %g to %g over %s",
                    (name.empty() ? "token " + std::to_string(c.id) : name).c_str(), h.token(c.id), c.value,
                    seconds_text(c.ticks).c_str());
      note(buf);
      h.ramp_token(c.id, c.value, static_cast<int>(c.ticks));
      break;
    }
    case C::SetCrew:
      h.set_crew(c.text, static_cast<int32_t>(c.value));
      break;
    case C::Brake:
      aircraft_->set_parking_brake(c.flag);
      break;
    case C::Clock:
      aircraft_->set_clock(c.value);
      break;
    case C::ClockRun:
      aircraft_->run_clock(c.flag);
      break;
    case C::Screen:
      h.screen().width_px = c.rect[0];
      h.screen().height_px = c.rect[1];
      // Without a physical size, the millimetres set earlier stay in force.
      if (c.has_size) {
        h.screen().width_mm = c.rect[2];
        h.screen().height_mm = c.rect[3];
      }
      break;
    case C::Window: {
      host::PanelWindow *w = c.text.empty() ? h.windows().by_ident(static_cast<int>(c.id)) : h.windows().by_title(c.text);
      if (!w)
        throw ScenarioError(line.where() + ": the panel configuration has no window " +
                            (c.text.empty() ? std::to_string(c.id) : "\"" + c.text + "\""));
      const std::string title = w->spec.title;
      // For a window line, spot holds the verb; anything but these four is treated as a move.
      if (c.spot == "open") {
        h.key_event(kOpenWindow, w->spec.ident, "captain");
      } else if (c.spot == "close") {
        h.key_event(kCloseWindow, w->spec.ident, "captain");
      } else if (c.spot == "dock" || c.spot == "undock") {
        h.windows().set_docked(title, c.spot == "dock");
        note("window \"" + title + "\" " + (c.spot == "dock" ? "docked" : "undocked"));
      } else {
        host::Rect r = w->rect;
        // Without a size the window keeps its own: a 300 by 200 window moved to 50,60 gets the
        // corners 50,60 and 350,260.
        int width = c.has_size ? c.rect[2] : r.width(), height = c.has_size ? c.rect[3] : r.height();
        h.windows().move(title, {c.rect[0], c.rect[1], c.rect[0] + width, c.rect[1] + height});
        note("window \"" + title + "\" moved to " + std::to_string(c.rect[0]) + "," + std::to_string(c.rect[1]) +
             " size " + std::to_string(width) + "x" + std::to_string(height));
      }
      break;
    }
    case C::Run:
      advance_to(h.tick() + c.ticks);
      break;
    case C::WaitUntil: {
      auto p = std::make_unique<Pending>();
      p->line = &line;
      p->cond = c.cond;
      p->wait = true;
      p->deadline = h.tick() + c.ticks;
      // Walks back to the first entry of the present tick, so that what the previous line caused
      // in this tick still counts. This needs entries in tick order: with ticks 98, 100, 100 and
      // the time at 100, the scan starts at index 1.
      size_t n = h.journal().size();
      const auto &entries = h.journal().entries();
      while (n > 0 && entries[n - 1].tick >= h.tick()) --n;
      p->scan = n;
      // A person flying a part sets the flight's pace: what the simulator waits for may come
      // later than the lines were written for, so the wait gives it as long again (two minutes
      // at least) before it fails; and then the flight goes on with its next line, for a person
      // whose day went otherwise (a button pressed at another second picks other events) must
      // not be left waiting for what will never come.
      const int64_t grace = person_takes ? std::max<int64_t>(c.ticks, 120 * host::kTicksPerSecond) : 0;
      // A wait of 30 seconds gives up after 30 seconds, or after 150 when a person flies a part.
      const int64_t give_up = h.tick() + c.ticks + grace;
      for (;;) {
        // Looking before the first step means a condition that already holds takes no time.
        check(*p, false);
        if (p->satisfied) break;
        if (h.tick() >= give_up) {
          // The failure is recorded here, since check records no outcome for a wait.
          Outcome o{line.where(), line.source, false, h.tick(),
                    "still waiting after " + seconds_text(c.ticks + grace)};
          outcomes_.push_back(o);
          if (on_outcome) on_outcome(o);
          if (person_takes) break;
          stopped_ = true;
          return;
        }
        if (options_.stop_at >= 0 && h.tick() >= options_.stop_at) {
          stopped_ = true;
          return;
        }
        step();
      }
      break;
    }
    case C::Expect: {
      auto p = std::make_unique<Pending>();
      p->line = &line;
      p->cond = c.cond;
      // With negative ticks the deadline stays -1 and the check below decides at once. The scan
      // then starts at 0, so an event condition looks through the whole journal so far.
      if (c.ticks >= 0) {
        p->deadline = h.tick() + c.ticks;
        size_t n = h.journal().size();
        const auto &entries = h.journal().entries();
        while (n > 0 && entries[n - 1].tick >= h.tick()) --n;
        p->scan = n;
        // Lets the progress line count up to the latest deadline.
        end_tick_ = std::max(end_tick_, p->deadline);
      }
      check(*p, p->deadline < 0);
      // Kept only while undecided; step then judges it again after each host cycle.
      if (!p->done) pending_.push_back(std::move(p));
      break;
    }
    case C::Note:
      h.journal().add({h.tick(), host::Kind::Note, "captain", "note", c.text});
      break;
    case C::Say: {
#ifdef TARVOX_SPEECH
      // The text is turned into sound and heard again by the recogniser, so what acts is the
      // command understood, not the text written.
      std::string error;
      speech::CaptainEar *ear = speech::shared_ear(&error);
      if (!ear) throw ScenarioError(line.where() + ": cannot hear the captain: " + error);
      std::vector<int16_t> pcm;
      if (!speech::speak_words(c.text, {}, &pcm, &error))
        throw ScenarioError(line.where() + ": cannot speak \"" + c.text + "\": " + error);
      const speech::Understood u = ear->hear(pcm);
      act_on_speech(line, u.command);
#else
      throw ScenarioError(line.where() + ": this build has no speech recogniser (install libpocketsphinx-dev and "
                          "pocketsphinx-en-us, then build again)");
#endif
      break;
    }
  }
}

// Turns what was understood into an ordinary command and hands it back to execute. When nothing
// was understood, said is null: the journal gets a note and nothing is moved.
void Runner::act_on_speech(const Line &line, const speech::SpokenCommand *said) {
  host::Host &h = *host_;
  h.journal().add({h.tick(), host::Kind::Note, "captain", "speech", speech::said_text(said)});
  if (!said) return;
  // Exactly what the scenario line for the click or the dial step does.
  Line act = line;
  // An empty panel name stands for one dial step up. The fresh Command drops what the spoken line
  // had set, while the copied Line keeps its place for error messages.
  if (said->panel[0] == '\0') {
    act.command = Command{};
    act.command.kind = Command::Dial;
    act.command.flag = true;
    act.command.count = 1;
  } else {
    act.command = Command{};
    act.command.kind = Command::Click;
    act.command.names = {said->panel};
    act.command.spot = said->spot;
  }
  execute(act);
}

// Closes a condition and records its outcome. Setting done keeps later looks from recording it a
// second time.
void Runner::decide(Pending &p, bool passed, const std::string &why) {
  p.done = true;
  if (p.wait) return;
  Outcome o{p.line->where(), p.line->source, passed, host_->tick(), why};
  outcomes_.push_back(o);
  if (on_outcome) on_outcome(o);
}

// Event conditions count new journal entries; the others read the present state. When final is
// set, a condition still open is decided now. The result tells whether the condition was met,
// which for a negated expectation is not the same as passing.
bool Runner::check(Pending &p, bool final) {
  const Condition &c = p.cond;
  host::Host &h = *host_;
  if (c.is_event()) {
    const auto &entries = h.journal().entries();
    std::string title = (c.kind == Condition::Click || c.kind == Condition::WindowEvent) ? window_title(c) : "";
    for (; p.scan < entries.size(); ++p.scan) {
      const host::Entry &e = entries[p.scan];
      bool hit = false;
      switch (c.kind) {
        case Condition::Keys:
          if (e.kind == host::Kind::Keystroke) {
            auto &t = p.typing[e.actor];
            // Bit 2 of b marks a release. Ctrl down, A down, A up, Ctrl up is compared at the
            // fourth entry, when two releases have met two presses.
            if (e.b & 2) ++t.second;
            else t.first.push_back(vk_name(e.a));
            if (t.second >= static_cast<int>(t.first.size())) {
              std::string combo;
              for (const auto &k : t.first) combo += k;
              // Folding both sides lets "Ctrl+A" in a scenario match the joined names "CtrlA".
              hit = fold(combo) == fold(c.text) && by_matches(c.by, e);
              // Cleared whether it matched or not, so the actor's next combination starts empty.
              p.typing.erase(e.actor);
            }
          }
          break;
        default: hit = event_matches(c, e, title); break;
      }
      if (hit) {
        if (p.first_seen < 0) p.first_seen = e.tick;
        ++p.seen;
      }
    }
    p.satisfied = p.seen >= c.times;
    if (p.wait) return p.satisfied;
    // A negated expectation fails at the first sighting, whatever times says, and can pass only at
    // the final look.
    if (c.negate) {
      if (p.seen > 0) decide(p, false, "it happened at " + format_time(p.first_seen));
      else if (final) decide(p, true, "");
    } else if (p.satisfied) {
      decide(p, true, "");
    } else if (final) {
      decide(p, false, p.seen == 0 ? "it did not happen"
                                   : "it happened " + std::to_string(p.seen) + " of " + std::to_string(c.times) + " times");
    }
    return p.satisfied;
  }
  double now = 0;
  std::string what;
  switch (c.kind) {
    case Condition::Crew:
      now = h.crew(c.text);
      what = "crew " + c.text;
      break;
    case Condition::Token:
      now = h.token(c.id);
      what = "token " + std::to_string(c.id);
      break;
    case Condition::WindowState: {
      const host::PanelWindow *w = c.text.empty() ? h.windows().by_ident(static_cast<int>(c.id)) : h.windows().by_title(c.text);
      // A window that is not found counts as closed, so a condition asking for closed is met by
      // it.
      bool open = w && w->open;
      p.satisfied = open == c.open;
      if (p.wait) return p.satisfied;
      if (p.satisfied) decide(p, true, "");
      else if (final) decide(p, false, !w ? "no such window" : open ? "it is open" : "it is closed");
      return p.satisfied;
    }
    default: break;
  }
  // One look at which the comparison holds is enough; the value need not still hold at the
  // deadline.
  p.satisfied = compare(now, c.op, c.value);
  if (p.wait) return p.satisfied;
  if (p.satisfied) {
    decide(p, true, "");
  } else if (final) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " is %.6g", now);
    decide(p, false, what + buf);
  }
  return p.satisfied;
}

// The look at the deadline tick is final, but check reads the new entries before deciding, so an
// event in that very tick still counts.
void Runner::check_pending() {
  if (pending_.empty()) return;
  int64_t t = host_->tick();
  for (auto &p : pending_)
    if (!p->done) check(*p, t >= p->deadline);
  // Removed after the loop, as erasing inside it would upset the iteration.
  std::erase_if(pending_, [](const auto &p) { return p->done; });
}

void Runner::run() {
  ensure_host();
  // The end of the flight as far as the times written show it, for the progress line.
  int64_t clock = 0;
  for (const auto &line : scenario_.lines) {
    if (line.time.kind == TimeSpec::At) clock = line.time.ticks;
    else if (line.time.kind == TimeSpec::After) clock += line.time.ticks;
    // A run adds its length to the estimate; a wait adds nothing, as its end is not known
    // beforehand.
    if (line.command.kind == Command::Run) clock += line.command.ticks;
  }
  end_tick_ = clock;

  // Starts from the host's own tick, because the host may have been created and stepped before
  // this call.
  clock = host_->tick();
  for (const auto &line : scenario_.lines) {
    int64_t target = clock;
    // After counts from the moment the previous line ended: if that was tick 500, a delay of 40
    // gives 540. A line without a time is due at 500 itself.
    if (line.time.kind == TimeSpec::At) target = line.time.ticks;
    else if (line.time.kind == TimeSpec::After) target = clock + line.time.ticks;
    // Asked before a late target is moved up, so the hook gets the time as written.
    bool person = person_takes && person_takes(line, target);
    // Without a person a time already past is an error. With one it becomes the present tick,
    // since people and longer waits may overrun the times written.
    if (target < host_->tick()) {
      if (!person_takes)
        throw ScenarioError(line.where() + ": " + format_time(target) + " has already passed (the flight is at " +
                            format_time(host_->tick()) + ")");
      target = host_->tick();
    }
    if (person) {
      // The person may act before the time written: the flight goes on from when they did.
      while (!person_done(line)) {
        if (options_.stop_at >= 0 && host_->tick() >= options_.stop_at) {
          stopped_ = true;
          return;
        }
        step();
      }
    } else {
      advance_to(target);
      if (stopped_) return;
      execute(line);
    }
    if (stopped_) return;
    clock = host_->tick();
  }
  // Let every held button go and every expectation reach its end.
  int64_t last = host_->tick();
  for (const auto &p : pending_) last = std::max(last, p->deadline);
  // The queue is sorted by tick, so its last item is the latest release or dial step.
  if (!actions_.empty()) last = std::max(last, std::prev(actions_.end())->first);
  advance_to(last);
  if (stopped_) return;
  // Decides what no step could, such as an expectation whose deadline is the present tick, for
  // which advance_to takes no step.
  for (auto &p : pending_)
    if (!p->done) check(*p, true);
  pending_.clear();
  if (options_.progress) std::fprintf(stderr, "\r%60s\r", "");
}

// Does not return: it steps until something it calls throws or ends the program. stop_at is not
// looked at here.
void Runner::fly_on() {
  ensure_host();
  for (;;) step();
}

}  // namespace sim
