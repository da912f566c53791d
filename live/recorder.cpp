/*
 * Collects a flight while it is flown and bundles it into one record. The constructor wraps the
 * runner's hooks: the step hook feeds sample(), and the person's hooks, when both are set, feed
 * the list of steps. record() takes one last sample, then copies what was collected together with
 * the journal, the judged checks and a hash of the plug-ins, leaving the recorder able to go on.
 */
#include "live/recorder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "host/aircraft.h"
#include "host/host.h"
#include "live/checks.h"

namespace live {

namespace {
constexpr uint32_t kOnGround = 60, kAirspeed = 61, kAltitude = 74, kVerticalSpeed = 556;
}

// FNV-1a over each name and its file's bytes, sorted first so that the order of loading does not
// change the result. The name's closing NUL is hashed too, which keeps name and contents apart.
std::string plugins_build(const std::vector<std::pair<std::string, std::string>> &name_and_path) {
  auto sorted = name_and_path;
  std::sort(sorted.begin(), sorted.end());
  uint64_t hash = 0xcbf29ce484222325ULL;
  auto mix = [&hash](const char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      hash ^= static_cast<unsigned char>(p[i]);
      hash *= 0x100000001b3ULL;
    }
  };
  char buf[65536];
  for (const auto &[name, path] : sorted) {
    mix(name.c_str(), name.size() + 1);
    std::ifstream in(path, std::ios::binary);
    while (in) {
      in.read(buf, sizeof buf);
      // The last block is usually short and ends the stream; gcount() still tells how many bytes
      // came, so the tail is hashed as well.
      mix(buf, static_cast<size_t>(in.gcount()));
    }
  }
  char out[32];
  std::snprintf(out, sizeof out, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
  return out;
}

std::string utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

Recorder::Recorder(sim::Runner &runner) : runner_(runner) {
  auto before = std::move(runner_.on_step);
  runner_.on_step = [this, before] {
    // Sampled before the earlier hook runs, so what that hook changes in this cycle is not yet in
    // the sample.
    sample(false);
    if (before) before();
  };
  if (!runner_.person_takes || !runner_.person_done) return;
  person_ = true;
  auto takes = std::move(runner_.person_takes);
  runner_.person_takes = [this, takes](const sim::Line &line, int64_t due) {
    const bool person = takes(line, due);
    if (person) steps_.push_back({line.source, runner_.host().tick(), due, -1});
    return person;
  };
  auto done = std::move(runner_.person_done);
  runner_.person_done = [this, done](const sim::Line &line) {
    const bool did = done(line);
    // Only the newest step can be closed, and only once: a later true answer keeps the first tick.
    if (did && !steps_.empty() && steps_.back().done < 0) steps_.back().done = runner_.host().tick();
    return did;
  };
}

void Recorder::sample(bool last) {
  host::Host &h = runner_.host();
  const int64_t t = h.tick();
  // The first sample is taken at whatever tick it comes, later ones on whole seconds. `last` lifts
  // that limit, but one tick is still never sampled twice in a row.
  if (!samples_.empty() && (t == samples_.back().tick || (!last && t % host::kTicksPerSecond != 0))) return;
  const host::Aircraft &a = runner_.aircraft();
  Sample s;
  s.tick = t;
  s.altitude_ft = h.token(kAltitude);
  s.airspeed_kt = h.token(kAirspeed);
  s.vertical_speed = h.token(kVerticalSpeed);
  s.flaps = a.flap_detent();
  s.gear_down = a.gear_down();
  s.on_ground = h.token(kOnGround) != 0;
  samples_.push_back(s);
}

FlightRecord Recorder::record(const sim::Scenario &scenario, const std::string &title) {
  host::Host &h = runner_.host();
  sample(true);
  FlightRecord r;
  r.scenario = scenario.file;
  r.title = title;
  r.flown_at = utc_now();
  r.end_tick = h.tick();
  r.stopped = runner_.stopped_early();
  r.journal = h.journal().entries();
  r.samples = samples_;
  r.steps = steps_;
  r.checks = judge(scenario, runner_.outcomes(), r.journal);
  r.captain = person_;
  r.acts = acts_;
  std::vector<std::pair<std::string, std::string>> plugins;
  for (const auto &g : h.gauges()) plugins.emplace_back(g->name(), g->path());
  r.build = plugins_build(plugins);
  return r;
}

}  // namespace live
