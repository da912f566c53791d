/*
 * Flies a kept flight again in a fresh runner, as fast as it will go, and stores what the page
 * showed at each cycle, so that any moment can be looked up afterwards without flying. The
 * constructor does the flying: its hooks put the person's acts back in, capture() appends to the
 * tracks and panel looks, and the new journal must match the kept one or a ReplayError is thrown.
 * After that the recorded state is only read: at_json() finds a moment by binary search and
 * panel_png() draws a look on demand. The picture caches are the exception, shared with the thread
 * of draw_ahead() and guarded by two mutexes. save() and load() carry a finished replay through a
 * stream, without its drawn pictures.
 */
#include "live/replay.h"

#include <algorithm>
#include <sstream>

#include "assets/panelgen/png.h"
#include "host/windows.h"
#include "live/cockpit_state.h"
#include "live/trainer.h"
#include "sim/audio.h"
#include "sim/timeline.h"

namespace live {

namespace {

// The timeline lines a moment gives the page, at most (the live page keeps 3000; a replay
// moves often, and the latest are what a person reads).
constexpr size_t kMomentLines = 300;
// Pictures kept drawn, at most (a whole day has a few hundred looks).
constexpr size_t kKeptPictures = 4096;

// The newline at the end is dropped so that the text can be compared with a line already read from
// a journal file.
std::string entry_text(const host::Entry &e) {
  std::ostringstream out;
  host::Journal::write_json(out, e);
  std::string s = out.str();
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Every field must match exactly, with no tolerance for the real value. NaN never equals itself,
// so two NaNs are accepted as the same explicitly; otherwise an identical flight would be refused.
bool same_entry(const host::Entry &a, const host::Entry &b) {
  return a.tick == b.tick && a.kind == b.kind && a.actor == b.actor && a.name == b.name && a.text == b.text &&
         a.a == b.a && a.b == b.b && a.c == b.c && (a.real == b.real || (a.real != a.real && b.real != b.real));
}

}  // namespace

// Keeps changes only: "A" at 10, "A" at 20 and "B" at 30 leave two entries, at 10 and 30. A second
// value for the same tick replaces the first. Ticks must come in rising order, since at() searches
// them by halves.
void Replay::Track::put(int64_t tick, std::string value) {
  if (!values.empty() && values.back() == value) return;
  if (!ticks.empty() && ticks.back() == tick) {
    values.back() = std::move(value);
    return;
  }
  ticks.push_back(tick);
  values.push_back(std::move(value));
}

// Gives the value in force at `tick`: with entries at 10 and 30, tick 29 gives the first and tick
// 30 the second. A tick before the first entry gives the first value, and an empty track the JSON
// word null. The reference holds only as long as the track is not changed.
const std::string &Replay::Track::at(int64_t tick) const {
  static const std::string kNull = "null";
  auto it = std::upper_bound(ticks.begin(), ticks.end(), tick);
  if (it == ticks.begin()) return values.empty() ? kNull : values.front();
  return values[static_cast<size_t>(it - ticks.begin() - 1)];
}

// Counts the looks up to and including `tick`. Versions therefore start at 1, version v being
// looks[v - 1], and 0 means that nothing has been captured yet.
uint64_t Replay::Panel::version_at(int64_t tick) const {
  auto it = std::upper_bound(looks.begin(), looks.end(), tick,
                             [](int64_t t, const std::pair<int64_t, sim::PanelLook> &l) { return t < l.first; });
  return static_cast<uint64_t>(it - looks.begin());
}

Replay::Replay(const FlightRecord &record, const sim::Scenario &lines, const sim::Phrases &phrases, sim::RunOptions run,
               std::string asset_dir, std::string voice_root, const std::vector<std::string> *journal_lines)
    : title_(record.title), kind_(record.captain ? "captain" : "lines"), asset_dir_(std::move(asset_dir)),
      voice_root_(std::move(voice_root)) {
  // With `journal_lines` the flight is checked against those lines instead of the record's
  // journal, and the build of the plug-ins is not compared, so an empty one is accepted.
  if (record.build.empty() && !journal_lines)
    throw ReplayError("this flight was kept before tarvox kept what flies a flight again: it cannot be replayed");
  run.realtime = false;
  run.progress = false;
  run.stop_at = -1;
  // All that the host's journal and hooks reach is made before the runner, so it outlives the
  // host: a host taken down plays its last entries (sounds stopped) into them.
  std::unique_ptr<Trainer> trainer;
  // The timeline hands over bare text, so the tick of a line travels through this variable. It
  // must be set before each timeline.add() or timeline.say(), or the line is filed under an older
  // moment.
  int64_t line_tick = 0;
  sim::Timeline timeline(phrases, sim::TimelineOptions{}, [&](const std::string &line) {
    lines_.emplace_back(line_tick, line);
  });
  sim::VoiceTracker tracker;
  sim::Runner runner(lines, run);
  if (record.captain) {
    trainer = std::make_unique<Trainer>(lines, &phrases);
    runner.person_takes = [&](const sim::Line &line, int64_t due) { return trainer->comes_up(line, due, runner.host()); };
    runner.person_done = [&](const sim::Line &line) { return trainer->done(line, runner.host()); };
  }
  runner.on_host = [&](host::Host &h) {
    h.journal().subscribe([&](const host::Entry &e) {
      line_tick = e.tick;
      timeline.add(e);
      for (const auto &c : tracker.feed(e)) {
        if (c.started) {
          // Voices are indexed by span number, so the list grows to fit: span 3 in a list of 2
          // makes it 4 long. A slot never filled keeps an empty json, which at_json() passes over.
          if (voices_.size() <= c.span) voices_.resize(c.span + 1);
          voices_[c.span].start = tracker.spans()[c.span].start;
          const sim::VoiceSpan &v = tracker.spans()[c.span];
          voices_[c.span].json = voice_event_json(c.span, v, voice_url(runner.host(), voice_root_, v.path));
        } else if (c.span < voices_.size()) {
          voices_[c.span].stop = tracker.spans()[c.span].stop;
        }
      }
    });
  };
  runner.on_outcome = [&](const sim::Outcome &o) {
    line_tick = o.tick;
    timeline.say(o.tick, "check", check_line(o));
  };
  // The person's acts, each after the cycle it came after in the flight kept, in its order.
  size_t next = 0;
  std::string diverged;
  // Not derived from std::exception, so the general handler below cannot take it for a flight that
  // merely stopped with an error.
  struct Overran {};
  runner.on_step = [&] {
    host::Host &h = runner.host();
    // A person's flight waits on the person as long as it takes: flown again with acts that
    // no longer bring what it waits for, it would wait for ever.
    if (record.captain && h.tick() > record.end_tick) {
      diverged = "it went on past its end at " + sim::format_time(record.end_tick);
      throw Overran{};
    }
    // An act older than the current tick has missed its cycle. Only the first such reason is kept,
    // and the flight goes on; it is refused after the run, once the builds have been compared,
    // because another build is the more useful explanation.
    if (next < record.acts.size() && record.acts[next].tick < h.tick() && diverged.empty())
      diverged = "the captain's act at " + sim::format_time(record.acts[next].tick) + " came after the flight had gone past it";
    // With acts at 40, 40 and 55, the cycle at 40 applies the first two in order and leaves `next`
    // at the third.
    while (next < record.acts.size() && record.acts[next].tick <= h.tick()) {
      const Act &a = record.acts[next++];
      // These acts name a gauge, so it has to be loaded before they are applied. A missing one is
      // skipped and noted as a divergence.
      if (a.op == Act::Press || a.op == Act::RightPress || a.op == Act::Release || a.op == Act::RightRelease ||
          a.op == Act::StopRepeat) {
        if (!h.has_gauge(a.gauge)) {
          if (diverged.empty()) diverged = "the captain's act at " + sim::format_time(a.tick) + " is on " + a.gauge + ", not loaded";
          continue;
        }
      }
      apply(a, h, runner.aircraft());
    }
    // Captured after the acts, so the moment stored for this tick already shows what they did.
    capture(runner, trainer.get(), "running");
  };
  std::string status = "done";
  try {
    runner.run();
    if (trainer && runner.stopped_early()) trainer->stop("a wait ran out");
    else if (trainer) trainer->finish();
  } catch (const Overran &) {
    throw ReplayError("flown again, the flight went otherwise: " + diverged);
  } catch (const std::exception &e) {
    // An error in flight does not by itself spoil the replay: it becomes the closing status and a
    // timeline line, and the journal comparison below decides whether the kept flight ended the
    // same way.
    status = std::string("stopped: ") + e.what();
    if (trainer) trainer->stop(e.what());
    line_tick = runner.host().tick();
    timeline.say(runner.host().tick(), "scenario", status);
  }
  host::Host &h = runner.host();
  end_ = h.tick();
  // If the last cycle already stored "running" at this tick, Track::put() overwrites it with the
  // closing status.
  capture(runner, trainer.get(), status);

  std::vector<std::pair<std::string, std::string>> plugins;
  for (const auto &g : h.gauges()) plugins.emplace_back(g->name(), g->path());
  const std::string build = plugins_build(plugins);
  if (!journal_lines && build != record.build)
    throw ReplayError("this flight was flown by another build of the plug-ins (" + record.build + "; this one is " + build +
                      "): it cannot be flown again exactly");
  if (!diverged.empty()) throw ReplayError("flown again, the flight went otherwise: " + diverged);
  const auto &now = h.journal().entries();
  if (journal_lines) {
    const auto &kept = *journal_lines;
    // The shared part is compared first and the lengths after it, so the message names the
    // earliest difference rather than just a differing count.
    for (size_t i = 0; i < std::min(now.size(), kept.size()); ++i)
      if (entry_text(now[i]) != kept[i])
        throw ReplayError("flown again, the flight went otherwise at " + sim::format_time(now[i].tick) + " (journal line " +
                          std::to_string(i + 1) + "): the file has " + kept[i] + ", now " + entry_text(now[i]));
    if (now.size() != kept.size())
      throw ReplayError("flown again, the flight's journal has " + std::to_string(now.size()) + " entries, the file " +
                        std::to_string(kept.size()));
  }
  const size_t n = journal_lines ? 0 : std::min(now.size(), record.journal.size());
  for (size_t i = 0; i < n; ++i)
    if (!same_entry(now[i], record.journal[i]))
      throw ReplayError("flown again, the flight went otherwise at " + sim::format_time(record.journal[i].tick) +
                        " (journal entry " + std::to_string(i + 1) + "): kept " + entry_text(record.journal[i]) +
                        ", now " + entry_text(now[i]));
  if (!journal_lines && now.size() != record.journal.size())
    throw ReplayError("flown again, the flight's journal has " + std::to_string(now.size()) + " entries, the kept one " +
                      std::to_string(record.journal.size()));
  // Screen size and spots are read once, from the host as the flight left it, and serve for every
  // moment of the replay.
  screen_w_ = h.screen().width_px;
  screen_h_ = h.screen().height_px;
  for (const auto &g : h.gauges()) {
    std::string json;
    if (spots_json(h, g->name(), &json)) spots_[g->name()] = json;
  }
}

void Replay::capture(sim::Runner &runner, Trainer *trainer, const std::string &status) {
  host::Host &h = runner.host();
  const int64_t t = h.tick();
  for (const auto &w : h.windows().panels()) {
    // Closed windows are passed over, so a gauge seen only there gets no new look and keeps its
    // latest version number.
    if (!w.open) continue;
    for (const auto &line : w.spec.gauges) {
      if (!h.has_gauge(line.module)) continue;
      const host::Gauge &g = h.gauge(line.module);
      Panel &p = panels_[line.module];
      std::string look = sim::panel_look(g);
      // The look as text is compared with the last one seen, and only a change adds a version.
      if (!p.looks.empty() && look == p.last) continue;
      p.last = std::move(look);
      // A second change within one tick replaces that tick's look, so the version number does not
      // move.
      if (!p.looks.empty() && p.looks.back().first == t) p.looks.back().second = sim::look_of(g);
      else p.looks.emplace_back(t, sim::look_of(g));
    }
  }
  aircraft_.put(t, aircraft_json(h, runner.aircraft()));
  // Must come after the loop above: the version given for each gauge is the number of its looks
  // including this tick's. A gauge without any gets 0, which panel_png() refuses.
  windows_.put(t, windows_json(h, [&](const std::string &gauge) -> uint64_t {
                 auto it = panels_.find(gauge);
                 return it == panels_.end() ? 0 : it->second.looks.size();
               }));
  menu_.put(t, menu_json(h));
  guide_.put(t, trainer ? trainer->guide_json(h) : "null");
  dial_.put(t, json_number(dial_of(h)));
  clock_.put(t, host::json_quoted(clock_of(h)));
  status_.put(t, host::json_quoted(status));
}

// Assembles the page's JSON for one moment. The tick is held within the flight: with an end of
// 5000, asking for 9000 gives 5000 and asking for -3 gives 0. The tracks already hold JSON, so
// their values are spliced in unquoted; quoting them again would turn objects into strings.
std::string Replay::at_json(int64_t tick) const {
  const int64_t t = std::clamp<int64_t>(tick, 0, end_);
  const std::string time = host::json_quoted(sim::format_time(t));
  std::string state = "{\"gen\":0,\"tick\":" + std::to_string(t) + ",\"time\":" + time + ",\"clock\":" + clock_.at(t) +
                      ",\"lag\":0,\"paused\":true,\"speed\":1,\"dial\":" + dial_.at(t) + ",\"scenario\":" + status_.at(t) +
                      ",\"screen\":{\"w\":" + std::to_string(screen_w_) + ",\"h\":" + std::to_string(screen_h_) +
                      "},\"aircraft\":" + aircraft_.at(t) + ",\"windows\":" + windows_.at(t) + ",\"menu\":" + menu_.at(t) +
                      ",\"flights\":[],\"flight\":{\"index\":0,\"kind\":\"" + kind_ + "\",\"title\":" +
                      host::json_quoted(title_) + ",\"underway\":false},\"guide\":" + guide_.at(t) + "}";
  std::string out = "{\"tick\":" + std::to_string(t) + ",\"end\":" + std::to_string(end_) + ",\"time\":" + time +
                    ",\"state\":" + state + ",\"lines\":[";
  auto last = std::upper_bound(lines_.begin(), lines_.end(), t,
                               [](int64_t v, const std::pair<int64_t, std::string> &l) { return v < l.first; });
  // Steps back from the last line due by at most the limit: with 1000 lines so far it starts at
  // index 700, with 120 at index 0.
  auto first = last - std::min<std::ptrdiff_t>(last - lines_.begin(), static_cast<std::ptrdiff_t>(kMomentLines));
  for (auto it = first; it != last; ++it) out += (it != first ? "," : "") + host::json_quoted(it->second);
  out += "],\"playing\":[";
  int n = 0;
  for (const Voice &v : voices_) {
    // A voice plays from its start up to, but not including, its stop: one from 100 to 250 is
    // listed at 249 and not at 250. A negative stop means that no end was recorded.
    if (v.json.empty() || v.start > t || (v.stop >= 0 && v.stop <= t)) continue;
    out += (n++ ? ",{" : "{") + v.json + "}";
  }
  return out + "]}";
}

// Returns the drawn picture from the cache or makes it now. It can be called from several threads,
// because the looks no longer change once the replay is built.
bool Replay::panel_png(const std::string &gauge, uint64_t version, std::string *png, std::string *error) {
  auto it = panels_.find(gauge);
  if (it == panels_.end() || version == 0 || version > it->second.looks.size()) {
    *error = "the replay has no picture " + std::to_string(version) + " of " + gauge;
    return false;
  }
  const std::string key = gauge + "#" + std::to_string(version);
  {
    std::lock_guard<std::mutex> lk(png_mu_);
    auto p = pngs_.find(key);
    if (p != pngs_.end()) {
      *png = p->second;
      return true;
    }
  }
  picture::Raster r;
  {
    // Drawing has its own lock, as all drawing shares draw_cache_. Keeping it apart from png_mu_
    // lets pictures already made be handed out while another is being drawn.
    std::lock_guard<std::mutex> lk(draw_mu_);
    if (!sim::draw_look(it->second.looks[version - 1].second, asset_dir_, &r, error, &draw_cache_)) return false;
  }
  std::vector<uint8_t> bytes = picture::encode_png(r, picture::PngEffort::Quick);
  png->assign(bytes.begin(), bytes.end());
  std::lock_guard<std::mutex> lk(png_mu_);
  // Two threads may have made the same picture meanwhile; emplace keeps the first. Once the cache
  // is full, new pictures are still returned but drawn afresh each time.
  if (pngs_.size() < kKeptPictures) pngs_.emplace(key, *png);
  return true;
}

// Fills the picture cache in the background. The thread stays joinable even after it has finished,
// so further calls start nothing. A picture that fails is passed over here, and its error is given
// when someone asks for it.
void Replay::draw_ahead() {
  if (ahead_.joinable()) return;
  ahead_ = std::thread([this] {
    std::string png, error;
    for (const auto &[gauge, panel] : panels_)
      for (uint64_t v = 1; v <= panel.looks.size(); ++v) {
        if (stop_) return;
        panel_png(gauge, v, &png, &error);
      }
  });
}

Replay::~Replay() {
  // The thread uses this object's members, so it must end before they are destroyed. It looks at
  // the flag between pictures, so the wait is at most for the one in hand.
  stop_ = true;
  if (ahead_.joinable()) ahead_.join();
}

namespace {

// Written at both ends of the stream, without its closing NUL. The copy at the end shows load()
// that nothing was cut off or read out of step.
constexpr char kMagic[] = "tarvox replay 1\n";

// Numbers go out as 8 raw bytes in the machine's own byte order, so the reader must run on a
// machine with the same order. Text has its length in front: "abc" takes 8 + 3 bytes.
struct Writer {
  std::ostream &out;
  void num(int64_t v) { out.write(reinterpret_cast<const char *>(&v), sizeof v); }
  void str(const std::string &s) {
    num(static_cast<int64_t>(s.size()));
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
  }
};

struct Reader {
  std::istream &in;
  int64_t num() {
    int64_t v = 0;
    if (!in.read(reinterpret_cast<char *>(&v), sizeof v)) throw ReplayError("the replay handed over is cut short");
    return v;
  }
  // Checks a length before it is used to size a string or run a loop: negative values and those
  // above 2^32 are refused.
  size_t count() {
    int64_t n = num();
    if (n < 0 || n > (int64_t{1} << 32)) throw ReplayError("the replay handed over is damaged");
    return static_cast<size_t>(n);
  }
  std::string str() {
    std::string s(count(), '\0');
    if (!s.empty() && !in.read(s.data(), static_cast<std::streamsize>(s.size())))
      throw ReplayError("the replay handed over is cut short");
    return s;
  }
};

}  // namespace

// The stream has no field names, so load() must read exactly what is written here, in the same
// order and of the same type. A field added to one must be added to the other at the same place.
void Replay::save(std::ostream &out) const {
  Writer w{out};
  out.write(kMagic, sizeof kMagic - 1);
  w.str(title_);
  w.str(kind_);
  w.str(asset_dir_);
  w.str(voice_root_);
  w.num(end_);
  w.num(screen_w_);
  w.num(screen_h_);
  for (const Track *t : {&aircraft_, &windows_, &guide_, &dial_, &clock_, &status_, &menu_}) {
    w.num(static_cast<int64_t>(t->ticks.size()));
    for (size_t i = 0; i < t->ticks.size(); ++i) {
      w.num(t->ticks[i]);
      w.str(t->values[i]);
    }
  }
  w.num(static_cast<int64_t>(panels_.size()));
  for (const auto &[name, p] : panels_) {
    w.str(name);
    w.num(static_cast<int64_t>(p.looks.size()));
    for (const auto &[tick, look] : p.looks) {
      w.num(tick);
      w.str(look.plugin);
      w.num(static_cast<int64_t>(look.elements.size()));
      for (const auto &e : look.elements) {
        // Each number is widened to 64 bits and narrowed again in load(), which takes the ten in
        // this same order.
        for (int64_t v : {int64_t{e.kind}, int64_t{e.hidden}, int64_t{e.resource_id}, int64_t{e.x}, int64_t{e.y},
                          int64_t{e.index}, int64_t{e.colour}, int64_t{e.box_w}, int64_t{e.box_h}, int64_t{e.weight}})
          w.num(v);
        w.str(e.font);
        w.str(e.text);
      }
    }
  }
  w.num(static_cast<int64_t>(spots_.size()));
  for (const auto &[name, json] : spots_) {
    w.str(name);
    w.str(json);
  }
  w.num(static_cast<int64_t>(lines_.size()));
  for (const auto &[tick, line] : lines_) {
    w.num(tick);
    w.str(line);
  }
  w.num(static_cast<int64_t>(voices_.size()));
  for (const Voice &v : voices_) {
    w.num(v.start);
    w.num(v.stop);
    w.str(v.json);
  }
  out.write(kMagic, sizeof kMagic - 1);
}

std::shared_ptr<Replay> Replay::load(std::istream &in) {
  std::shared_ptr<Replay> r(new Replay());
  char magic[sizeof kMagic - 1];
  if (!in.read(magic, sizeof magic) || std::string(magic, sizeof magic) != kMagic)
    throw ReplayError("what was handed over is no replay");
  Reader rd{in};
  r->title_ = rd.str();
  r->kind_ = rd.str();
  r->asset_dir_ = rd.str();
  r->voice_root_ = rd.str();
  r->end_ = rd.num();
  r->screen_w_ = static_cast<int>(rd.num());
  r->screen_h_ = static_cast<int>(rd.num());
  for (Track *t : {&r->aircraft_, &r->windows_, &r->guide_, &r->dial_, &r->clock_, &r->status_, &r->menu_}) {
    const size_t n = rd.count();
    for (size_t i = 0; i < n; ++i) {
      t->ticks.push_back(rd.num());
      t->values.push_back(rd.str());
    }
  }
  for (size_t n = rd.count(); n > 0; --n) {
    // The panel's `last` text is not in the stream and stays empty; only capture() needs it, while
    // flying.
    Panel &p = r->panels_[rd.str()];
    for (size_t k = rd.count(); k > 0; --k) {
      const int64_t tick = rd.num();
      sim::PanelLook look;
      look.plugin = rd.str();
      for (size_t m = rd.count(); m > 0; --m) {
        sim::ElementLook e;
        e.kind = static_cast<int>(rd.num());
        e.hidden = rd.num() != 0;
        e.resource_id = static_cast<int>(rd.num());
        e.x = static_cast<int>(rd.num());
        e.y = static_cast<int>(rd.num());
        e.index = static_cast<int>(rd.num());
        e.colour = static_cast<uint32_t>(rd.num());
        e.box_w = static_cast<int>(rd.num());
        e.box_h = static_cast<int>(rd.num());
        e.weight = static_cast<int>(rd.num());
        e.font = rd.str();
        e.text = rd.str();
        look.elements.push_back(std::move(e));
      }
      p.looks.emplace_back(tick, std::move(look));
    }
  }
  for (size_t n = rd.count(); n > 0; --n) {
    // The name is read in a statement of its own. In a single assignment C++17 evaluates the right
    // side first, so the JSON would be read where the name stands.
    std::string name = rd.str();
    r->spots_[name] = rd.str();
  }
  for (size_t n = rd.count(); n > 0; --n) {
    // Read ahead of the call for a like reason: the order in which a call's arguments are
    // evaluated is not fixed, and the tick comes before the text.
    const int64_t tick = rd.num();
    r->lines_.emplace_back(tick, rd.str());
  }
  for (size_t n = rd.count(); n > 0; --n) {
    Voice v;
    v.start = rd.num();
    v.stop = rd.num();
    v.json = rd.str();
    r->voices_.push_back(std::move(v));
  }
  if (!in.read(magic, sizeof magic) || std::string(magic, sizeof magic) != kMagic)
    throw ReplayError("the replay handed over is cut short");
  return r;
}

bool Replay::panel_spots(const std::string &gauge, std::string *json) const {
  auto it = spots_.find(gauge);
  // On false, `json` is left as the caller had it.
  if (it == spots_.end()) return false;
  *json = it->second;
  return true;
}

}  // namespace live
