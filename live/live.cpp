#include "live/live.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "assets/panelgen/png.h"
#include "host/aircraft.h"
#include "host/key_events.h"
#include "host/windows.h"
#include "live/acts.h"
#include "live/cockpit_state.h"
#include "live/recorder.h"
#include "live/spot_titles.h"
#include "live/report.h"
#include "live/trainer.h"
#include "live/window_labels.h"
#include "sim/audio.h"
#include "live/live_speech.h"
#include "sim/snapshot.h"
#include "sim/spot_labels.h"
#include "sim/timeline.h"

namespace live {

// The live flight speaks the flight runner's words: its scenario lines, conditions and timeline.
using namespace sim;

namespace {

using host::kCloseWindow, host::kDialDown, host::kDialToken, host::kDialUp, host::kOpenWindow;
// Behind its pace by more than this, the host starts its pace afresh rather than rushing.
constexpr double kMaxLag = 1.0;
// Viewers that join late or fall behind get at most this many of the kept events.
constexpr size_t kResetEvents = 1000;
// A person's click lasts a few cycles. On a spot that repeats while held, the button starts
// repeating only once held this long, as a held key does: a click is one step. The person's
// hand keeps its own pace whatever the flight's speed, so the time is the wall clock's too.
constexpr int64_t kRepeatDelay = 7;
constexpr std::chrono::milliseconds kRepeatWallDelay{400};
// The panel's input waiting for the host, at most.
constexpr size_t kMaxWaiting = 1000;

}  // namespace

LiveFlight::LiveFlight(const Scenario &scenario, const Phrases &phrases, LiveOptions options)
    : phrases_(phrases), options_(std::move(options)) {
  if (options_.flights.empty()) {
    options_.flights.push_back({FlightChoice::Lines, scenario.file.empty() ? "This flight" : scenario.file,
                                [&scenario] { return scenario; }});
  }
  choice_ = options_.first < options_.flights.size() ? options_.first : 0;
  options_.run.realtime = false;
  options_.run.progress = false;
  options_.run.stop_at = -1;
  paused_ = options_.paused;
  speed_ = options_.speed > 0 ? options_.speed : 1.0;
}

LiveFlight::~LiveFlight() = default;

void LiveFlight::stop() {
  std::lock_guard<std::mutex> lk(pub_mu_);
  stopping_ = true;
  changed_.notify_all();
}

std::string LiveFlight::voice_root() const {
  const std::string &root = options_.run.host.sim_root;
  return root.empty() ? "" : root + "/sound";
}

int64_t LiveFlight::tick() const {
  std::lock_guard<std::mutex> lk(pub_mu_);
  return tick_;
}

std::string LiveFlight::submit(const Input &input) {
  std::lock_guard<std::mutex> lk(pub_mu_);
  if (stopping_) return "the flight has ended";
  switch (input.kind) {
    case Input::Pause:
    case Input::Resume:
      paused_ = input.kind == Input::Pause;
      step_budget_ = 0;
      controls_changed_ = true;
      break;
    case Input::Step:
      paused_ = true;
      step_budget_ = std::clamp(input.count, 1, 18 * 3600);
      controls_changed_ = true;
      break;
    case Input::Speed:
      speed_ = std::clamp(input.value, 0.05, 1000.0);
      repace_ = true;
      controls_changed_ = true;
      break;
    case Input::Fly:
      if (input.count < 0 || static_cast<size_t>(input.count) >= options_.flights.size()) return "no such flight";
      choice_ = static_cast<size_t>(input.count);
      [[fallthrough]];
    case Input::Restart:
      // What was sent before it was for the flight that ends.
      restart_ = true;
      inputs_.clear();
      break;
    default:
      // A page that sends without pause must not grow the queue without end; what the host
      // holds back for its next cycle counts too, for while paused no cycle comes to take it.
      if (inputs_.size() + held_back_ >= kMaxWaiting) return "too many inputs waiting for the host";
      inputs_.push_back(input);
      break;
  }
  changed_.notify_all();
  return "";
}

bool LiveFlight::names_loaded(const Input &input, std::string *why) {
  if (input.kind != Input::Press && input.kind != Input::Release && input.kind != Input::Window) return true;
  std::lock_guard<std::mutex> lk(host_mu_);
  if (!runner_) {
    *why = "the flight is starting";
    return false;
  }
  host::Host &h = runner_->host();
  if (input.kind == Input::Window) {
    if (h.windows().by_ident(input.count)) return true;
    *why = "no window " + std::to_string(input.count) + " in the panel";
    return false;
  }
  if (h.has_gauge(input.gauge)) return true;
  *why = "no gauge \"" + input.gauge + "\" is loaded";
  return false;
}

void LiveFlight::publish(const std::string &json) {
  // Called on the host's thread with pub_mu_ not held.
  std::lock_guard<std::mutex> lk(pub_mu_);
  ++seq_;
  events_.emplace_back(seq_, "{\"seq\":" + std::to_string(seq_) + "," + json + "}");
  while (events_.size() > options_.keep_events) events_.pop_front();
  changed_.notify_all();
}

std::string LiveFlight::voice_url(const std::string &path) const {
  return runner_ ? live::voice_url(runner_->host(), voice_root(), path) : "";
}

std::string LiveFlight::voice_json(size_t span, bool started) const {
  const VoiceSpan &v = voices_->spans()[span];
  if (!started)
    return "\"t\":\"hush\",\"id\":" + std::to_string(span) + ",\"tick\":" + std::to_string(v.stop);
  return voice_event_json(span, v, voice_url(v.path));
}

void LiveFlight::on_entry(const host::Entry &e) {
  timeline_->add(e);
  for (const auto &c : voices_->feed(e)) {
    std::string json = voice_json(c.span, c.started);
    publish(json);
    std::lock_guard<std::mutex> lk(pub_mu_);
    if (c.started) playing_[c.span] = json;
    else playing_.erase(c.span);
  }
}

void LiveFlight::run() {
  std::unique_lock<std::mutex> host_lock(host_mu_);
  for (;;) {
    try {
      fly_once();
    } catch (const Restart &) {
      continue;
    } catch (const Stopped &) {
      break;
    }
  }
  runner_.reset();
}

void LiveFlight::fly_once() {
  recorder_.reset();
  runner_.reset();
  trainer_.reset();
  panels_.clear();
  next_cycle_.clear();
  held_.clear();
  voices_ = std::make_unique<VoiceTracker>();
  timeline_ = std::make_unique<Timeline>(phrases_, TimelineOptions{}, [this](const std::string &line) {
    publish("\"t\":\"line\",\"text\":" + host::json_quoted(line));
  });
  {
    std::lock_guard<std::mutex> lk(pub_mu_);
    ++gen_;
    events_.clear();
    playing_.clear();
    tick_ = 0;
    acted_ = false;
    restart_ = false;
    step_budget_ = 0;
    held_back_ = 0;
    flying_ = choice_;
    changed_.notify_all();
  }
  const FlightChoice &flight = options_.flights[flying_];
  std::string unread;
  try {
    lines_ = flight.load();
  } catch (const std::exception &e) {
    lines_ = Scenario{};
    unread = e.what();
  }
  runner_ = std::make_unique<Runner>(lines_, options_.run);
  if (flight.kind == FlightChoice::Captain) {
    trainer_ = std::make_unique<Trainer>(lines_, &phrases_);
    runner_->person_takes = [this](const Line &line, int64_t due) { return trainer_->comes_up(line, due, runner_->host()); };
    runner_->person_done = [this](const Line &line) { return trainer_->done(line, runner_->host()); };
  }
  runner_->on_host = [this](host::Host &h) { h.journal().subscribe([this](const host::Entry &e) { on_entry(e); }); };
  runner_->on_outcome = [this](const Outcome &o) {
    timeline_->say(o.tick, "check", check_line(o));
  };
  runner_->on_step = [this] { after_cycle(); };
  if (!lines_.lines.empty()) recorder_ = std::make_unique<live::Recorder>(*runner_);
  wall0_ = std::chrono::steady_clock::now();
  tick0_ = 0;
  scenario_status_ = lines_.lines.empty() ? "none" : "running";
  publish_state();
  if (!unread.empty()) timeline_->say(0, "scenario", "cannot fly " + flight.title + ": " + unread);
  // Input that came before the first cycle (a restart's page clicking at once) waits for it.
  try {
    runner_->run();
    scenario_status_ = lines_.lines.empty() ? "none" : "done";
    if (trainer_ && runner_->stopped_early()) trainer_->stop("a wait ran out");
    else if (trainer_) trainer_->finish();
  } catch (const std::exception &e) {
    scenario_status_ = std::string("stopped: ") + e.what();
    if (trainer_) trainer_->stop(e.what());
    timeline_->say(runner_->host().tick(), "scenario", std::string("stopped: ") + e.what());
  }
  // A flight by hand has only begun when its lines (the set-up at the gate) are done: its
  // debrief is there at any time, but there is nothing yet to keep.
  if (recorder_ && options_.flown && flight.kind != FlightChoice::Gate) {
    std::string said;
    try {
      said = options_.flown(recorder_->record(lines_, flight.title));
    } catch (const std::exception &e) {
      said = std::string("the flight could not be kept: ") + e.what();
    }
    if (!said.empty()) timeline_->say(runner_->host().tick(), "logbook", said);
  }
  publish_state();
  runner_->fly_on();
}

void LiveFlight::note_release(host::Host &h, const Input &in) {
  std::string where = "at " + std::to_string(in.x) + "," + std::to_string(in.y);
  const auto spots = h.gauge(in.gauge).spots();
  const auto &labels = spot_labels(in.gauge);
  for (size_t i = 0; i < spots.size(); ++i) {
    const gauge::ClickSpot *s = spots[i];
    if (in.x < s->x || in.y < s->y || in.x >= s->x + s->w || in.y >= s->y + s->h) continue;
    where = i < labels.size() ? labels[i].label : "spot " + std::to_string(i);
    break;
  }
  act(note_act("release", std::string("lets go of the ") + (in.right ? "right" : "left") + " button on " + in.gauge + " " + where,
               in.x, in.y));
}

bool LiveFlight::act(Act a) {
  // The host thread, host_mu_ held: every change a person's input makes goes through here,
  // kept with its tick so the flight can be flown again.
  a.tick = runner_->host().tick();
  const bool heard = apply(a, runner_->host(), runner_->aircraft());
  if (recorder_) recorder_->keep(std::move(a));
  return heard;
}

void LiveFlight::take_inputs() {
  // The host thread, host_mu_ held. Input held back last cycle goes first.
  std::vector<Input> batch;
  batch.swap(next_cycle_);
  {
    std::lock_guard<std::mutex> lk(pub_mu_);
    batch.insert(batch.end(), inputs_.begin(), inputs_.end());
    inputs_.clear();
  }
  host::Host &h = runner_->host();
  std::set<std::string> pressed;
  if (!batch.empty()) acted_ = true;
  for (size_t i = 0; i < batch.size(); ++i) {
    const Input &in = batch[i];
    switch (in.kind) {
      case Input::Press:
      case Input::Release: {
        if (!h.has_gauge(in.gauge)) break;
        if (in.kind == Input::Release && pressed.count(in.gauge)) {
          // Pressed and let go between two cycles: the panel sees the button down for one
          // cycle first, as with a quick click of the simulator's. (A spot that repeats while
          // held is let go at once, or the cycle between would step it twice.)
          next_cycle_.assign(batch.begin() + static_cast<long>(i), batch.end());
          return;
        }
        if (in.kind == Input::Press) {
          act(press_act(in.gauge, in.x, in.y, in.right));
          if (h.gauge(in.gauge).held_spot() < 0) {
            pressed.insert(in.gauge);
          } else {
            act(stop_repeat_act(in.gauge));
            held_.push_back({in.gauge, in.x, in.y, in.right, h.tick(), std::chrono::steady_clock::now(), false});
          }
        } else {
          std::erase_if(held_, [&](const Held &k) { return k.gauge == in.gauge && k.right == in.right; });
          const bool heard = act(release_act(in.gauge, in.x, in.y, in.right));
          // A release no spot listens for is in the journal all the same: the person let go.
          if (!heard) note_release(h, in);
        }
        break;
      }
      case Input::Dial:
        for (int k = 0; k < std::abs(in.count); ++k)
          act(key_act(in.count > 0 ? kDialUp : kDialDown, 0, "captain"));
        break;
      case Input::Window:
        // The window's own close on a panel whose step now is its close spot does what the
        // spot does, so the panel hears it as the guide asked.
        if (!in.open && trainer_) {
          if (auto spot = trainer_->close_spot(in.count, h)) {
            Input press;
            press.kind = Input::Press;
            press.gauge = spot->gauge;
            press.x = spot->x;
            press.y = spot->y;
            Input release = press;
            release.kind = Input::Release;
            batch.insert(batch.begin() + static_cast<long>(i) + 1, {press, release});
            break;
          }
        }
        act(key_act(in.open ? kOpenWindow : kCloseWindow, in.count, "captain"));
        break;
      case Input::Brake:
        // The parking brake lever: the aircraft's, not a panel's (the aircraft notes it).
        act(brake_act(in.open));
        break;
      case Input::Speech: {
        // The captain's spoken command: a line in the timeline, then the click or dial step
        // it stands for, taken as the page's own would be.
        for (Act &note : speech_notes(h, in.said, in.narrowband)) act(std::move(note));
        std::vector<Input> acts = speech_inputs(h, in.said);
        batch.insert(batch.begin() + static_cast<long>(i) + 1, acts.begin(), acts.end());
        break;
      }
      default:
        break;  // the controls never wait here (submit)
    }
  }
}

void LiveFlight::after_cycle() {
  // The host thread, host_mu_ held: the cycle is done.
  host::Host &h = runner_->host();
  for (Held &k : held_) {
    if (k.repeating || h.tick() - k.since < kRepeatDelay || !h.has_gauge(k.gauge)) continue;
    if (std::chrono::steady_clock::now() - k.since_wall < kRepeatWallDelay) continue;
    k.repeating = true;
    act(press_act(k.gauge, k.x, k.y, k.right));
  }
  for (const auto &w : h.windows().panels()) {
    if (!w.open) continue;
    for (const auto &line : w.spec.gauges) {
      if (!h.has_gauge(line.module)) continue;
      panels_[line.module].see(h.gauge(line.module));
    }
  }
  {
    std::lock_guard<std::mutex> lk(pub_mu_);
    if (step_budget_ > 0 && --step_budget_ == 0) paused_ = true;
  }
  publish_state();

  // Between cycles the host is free: viewers may draw, and the person's input comes in.
  bool was_paused = false, held = false, hurry = false;
  auto relock = [this] { host_mu_.lock(); };
  host_mu_.unlock();
  std::unique_lock<std::mutex> lk(pub_mu_);
  for (;;) {
    if (stopping_) {
      lk.unlock();
      relock();
      throw Stopped{};
    }
    if (restart_) {
      lk.unlock();
      relock();
      throw Restart{};
    }
    if (repace_) {
      repace_ = false;
      wall0_ = std::chrono::steady_clock::now();
      tick0_ = h.tick();
    }
    // Once a release is held back for the next cycle, what came after it waits too, so the
    // panel sees its input in order; the controls above do not wait for it.
    bool take = !held && (!inputs_.empty() || !next_cycle_.empty());
    if (take || controls_changed_) {
      controls_changed_ = false;
      lk.unlock();
      relock();
      if (take) {
        take_inputs();
        held = !next_cycle_.empty();
        hurry = true;
      }
      publish_state();
      host_mu_.unlock();
      lk.lock();
      held_back_ = next_cycle_.size();
      continue;
    }
    if (paused_ && step_budget_ == 0) {
      was_paused = true;
      changed_.wait(lk);
      continue;
    }
    if (step_budget_ > 0) break;
    if (was_paused) {
      // The pace starts again from here, not from before the pause.
      wall0_ = std::chrono::steady_clock::now();
      tick0_ = h.tick();
      was_paused = false;
    }
    double per_second = host::kTicksPerSecond * speed_;
    auto due = wall0_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>((h.tick() + 1 - tick0_) / per_second));
    auto now = std::chrono::steady_clock::now();
    // The panel shows what the person did after the next cycle: with input just taken, that
    // cycle runs now rather than at its time, unless the host is already a cycle ahead of its
    // pace; the pace then waits for it (the next cycle keeps its time).
    const auto period = std::chrono::duration<double>(1.0 / per_second);
    if (hurry && due - now <= period) {
      lag_ = 0;
      break;
    }
    if (now >= due) {
      lag_ = std::chrono::duration<double>(now - due).count();
      if (lag_ > kMaxLag) {
        wall0_ = now;
        tick0_ = h.tick();
      }
      break;
    }
    lag_ = 0;
    changed_.wait_until(lk, due);
  }
  lk.unlock();
  relock();
}

void LiveFlight::publish_state() {
  // The host thread, host_mu_ held.
  host::Host &h = runner_->host();
  std::string w = windows_json(h, [this](const std::string &gauge) -> uint64_t {
    auto it = panels_.find(gauge);
    return it == panels_.end() ? 0 : it->second.version;
  });
  std::string menu = menu_json(h);
  static const char *const kKinds[] = {"gate", "captain", "lines"};
  std::string flights = "[";
  for (size_t i = 0; i < options_.flights.size(); ++i)
    flights += (i ? ",{" : "{") + std::string("\"title\":") + host::json_quoted(options_.flights[i].title) +
               ",\"kind\":\"" + kKinds[options_.flights[i].kind] + "\"}";
  flights += "]";
  const FlightChoice &flying = options_.flights[flying_];
  // Under way: the person has done something in it (changing it then asks first).
  std::string flight = "{\"index\":" + std::to_string(flying_) + ",\"kind\":\"" + kKinds[flying.kind] +
                       "\",\"title\":" + host::json_quoted(flying.title) +
                       ",\"underway\":" + (acted_ ? "true" : "false") + "}";
  std::string guide = trainer_ ? trainer_->guide_json(h) : "null";
  std::string aircraft = aircraft_json(h, runner_->aircraft());
  const std::string clock = clock_of(h);
  std::lock_guard<std::mutex> lk(pub_mu_);
  // Up to 8 times the pace, a page waiting for news hears each second of the clock as it turns
  // (a person waits on it to press at a given second); faster, its next poll shows it.
  std::string key = (speed_ <= 8 ? "\"clock\":" + host::json_quoted(clock) + "," : std::string()) +
                    "\"paused\":" + std::string(paused_ ? "true" : "false") + ",\"speed\":" + json_number(speed_) +
                    ",\"dial\":" + json_number(dial_of(h)) + ",\"scenario\":" + host::json_quoted(scenario_status_) +
                    ",\"screen\":{\"w\":" + std::to_string(h.screen().width_px) +
                    ",\"h\":" + std::to_string(h.screen().height_px) + "},\"aircraft\":" + aircraft +
                    ",\"windows\":" + w + ",\"menu\":" + menu + ",\"flights\":" + flights +
                    ",\"flight\":" + flight + ",\"guide\":" + guide;
  tick_ = h.tick();
  state_json_ = "{\"gen\":" + std::to_string(gen_) + ",\"tick\":" + std::to_string(tick_) +
                ",\"time\":" + host::json_quoted(format_time(tick_)) +
                (speed_ <= 8 ? "" : ",\"clock\":" + host::json_quoted(clock)) + ",\"lag\":" + json_number(lag_) +
                "," + key + "}";
  if (key != state_key_) {
    state_key_ = std::move(key);
    ++state_version_;
    changed_.notify_all();
  }
}

std::string LiveFlight::poll(uint64_t gen, uint64_t seq, uint64_t state, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lk(pub_mu_);
  changed_.wait_for(lk, wait, [&] {
    return stopping_ || gen != gen_ || seq != seq_ || state != state_version_;
  });
  uint64_t first = events_.empty() ? seq_ + 1 : events_.front().first;
  bool reset = gen != gen_ || seq > seq_ || seq + 1 < first;
  std::string out = "{\"gen\":" + std::to_string(gen_) + ",\"seq\":" + std::to_string(seq_) +
                    ",\"sv\":" + std::to_string(state_version_) + ",\"reset\":" + (reset ? "true" : "false") +
                    ",\"ended\":" + (stopping_ ? "true" : "false") + ",\"state\":" +
                    (state_json_.empty() ? "null" : state_json_) + ",\"events\":[";
  size_t from = 0;
  if (reset) {
    from = events_.size() > kResetEvents ? events_.size() - kResetEvents : 0;
  } else {
    from = static_cast<size_t>(seq + 1 - first);
  }
  for (size_t i = from; i < events_.size(); ++i) {
    out += (i > from ? "," : "");
    out += events_[i].second;
  }
  out += "]";
  if (reset) {
    out += ",\"playing\":[";
    int n = 0;
    for (const auto &[id, json] : playing_) out += (n++ ? ",{" : "{") + json + "}";
    out += "]";
  }
  return out + "}";
}

void LiveFlight::PanelState::see(const host::Gauge &g) {
  std::string now = panel_look(g);
  if (now == look && version != 0) return;
  look = std::move(now);
  ++version;
}

bool LiveFlight::panel_spots(const std::string &gauge, std::string *json) {
  std::lock_guard<std::mutex> lk(host_mu_);
  return runner_ && spots_json(runner_->host(), gauge, json);
}

bool LiveFlight::panel_png(const std::string &gauge, std::string *png, std::string *error) {
  std::lock_guard<std::mutex> lk(host_mu_);
  if (!runner_ || !runner_->host().has_gauge(gauge)) {
    *error = gauge + " is not loaded";
    return false;
  }
  const host::Gauge &g = runner_->host().gauge(gauge);
  PanelState &p = panels_[gauge];
  p.see(g);
  if (p.drawn != p.version || p.png.empty()) {
    picture::Raster r;
    if (!draw_panel(g, options_.asset_dir, &r, error)) return false;
    std::vector<uint8_t> bytes = picture::encode_png(r, picture::PngEffort::Quick);
    p.png.assign(bytes.begin(), bytes.end());
    p.drawn = p.version;
  }
  *png = p.png;
  return true;
}

std::string LiveFlight::debrief_html() {
  live::FlightRecord record;
  {
    std::lock_guard<std::mutex> lk(host_mu_);
    if (!recorder_) return "";
    record = recorder_->record(lines_, options_.flights[flying_].title);
  }
  return live::report_html(live::make_debrief(record, phrases_));
}

}  // namespace live
