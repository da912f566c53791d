/*
 * Turns a flight's journal into sound in two stages. The tracker walks the entries in order and
 * keeps the voices still active, opening a span at each start and closing it when the voice ends
 * or is stopped; it needs the journal's own order, because a group's files are matched only within
 * one tick. The renderer then converts ticks to sample positions, sorts the spans by start and
 * mixes them block by block, loading a file when a voice first needs it. The spans are the only
 * link between the two stages.
 */
#include "sim/audio.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "assets/voicegen/soundfile.h"
#include "host/host.h"

namespace sim {

namespace {

constexpr int64_t kFramesPerTick = kAudioRate / host::kTicksPerSecond;
static_assert(kFramesPerTick * host::kTicksPerSecond == kAudioRate, "a tick is a whole number of samples");
constexpr float kKnee = 0.9f;
constexpr int64_t kBlock = 16384;

// Empty pieces are kept: "a|b" gives two files, "a|" gives "a" and an empty name, and an empty
// text gives one empty name, so the result is never an empty list.
std::vector<std::string> split_files(const std::string &joined) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= joined.size()) {
    size_t bar = joined.find('|', at);
    out.push_back(joined.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return out;
}

std::string extension(const std::string &path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot);
  for (auto &c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

}  // namespace

std::vector<VoiceSpan> voice_spans(const std::vector<host::Entry> &entries) {
  VoiceTracker t;
  for (const auto &e : entries) t.feed(e);
  return t.spans();
}

std::vector<VoiceTracker::Change> VoiceTracker::feed(const host::Entry &e) {
  using host::Kind;
  std::vector<Change> changes;
  // The span index is copied into the change before the erase, which shifts later entries down;
  // loops that may stop several voices therefore run from the back.
  auto stop = [&](size_t i, int64_t at) {
    spans_[active_[i].span].stop = at;
    changes.push_back({active_[i].span, false});
    active_.erase(active_.begin() + static_cast<long>(i));
  };
  // Group lists wait only within their tick: a start in a later tick can't claim one and counts as
  // a plain voice.
  if (e.tick != tick_) {
    due_.clear();
    tick_ = e.tick;
  }
  switch (e.kind) {
    case Kind::GroupPlay:
      if (e.a > 0) due_[e.name].push_back(split_files(e.text));
      break;
    case Kind::SoundStart: {
      Active a{e.name, e.text, false, {}, spans_.size()};
      auto it = due_.find(e.name);
      if (it != due_.end()) {
        auto &lists = it->second;
        for (size_t k = 0; k < lists.size(); ++k) {
          if (lists[k].empty() || lists[k].front() != e.text) continue;
          a.group = true;
          a.queue.assign(lists[k].begin() + 1, lists[k].end());
          lists.erase(lists.begin() + static_cast<long>(k));
          break;
        }
      }
      spans_.push_back({e.text, e.tick, -1, !a.group && e.a == 1});
      changes.push_back({a.span, true});
      active_.push_back(std::move(a));
      break;
    }
    case Kind::SoundEnd:
      for (size_t i = 0; i < active_.size(); ++i) {
        // Only the oldest match ends; looping voices are passed over and last until a stop or
        // terminate.
        if (active_[i].name != e.name || active_[i].path != e.text || spans_[active_[i].span].loop) continue;
        // Ending a group voice makes the rest of its list due at once, so the next file's start
        // must follow in this same tick to be tied to the group. With a|b|c, the end of a leaves
        // b|c waiting.
        if (active_[i].group && !active_[i].queue.empty()) due_[e.name].push_back(active_[i].queue);
        stop(i, e.tick);
        break;
      }
      break;
    case Kind::SoundStop:
      for (size_t i = active_.size(); i-- > 0;)
        if (!active_[i].group && active_[i].name == e.name) stop(i, e.tick);
      break;
    case Kind::Terminate:
      for (size_t i = active_.size(); i-- > 0;) stop(i, e.tick);
      break;
    default: break;
  }
  return changes;
}

std::vector<size_t> VoiceTracker::playing() const {
  std::vector<size_t> out;
  for (const auto &a : active_) out.push_back(a.span);
  return out;
}

int64_t tick_frame(int64_t tick, int64_t from) { return (tick - from) * kFramesPerTick; }

float limit(float x) {
  const double a = std::fabs(x), knee = kKnee;
  if (a <= knee) return x;
  // In double: single-precision tanh is not monotonic as it saturates.
  const float y = static_cast<float>(knee + (1 - knee) * std::tanh((a - knee) / (1 - knee)));
  return std::copysign(std::min(y, 1.0f), x);
}

AudioReport render_audio(const std::vector<VoiceSpan> &spans, const AudioOptions &options, const std::string &out_path) {
  AudioReport report;
  report.rate = kAudioRate;
  const int64_t total = std::max<int64_t>(0, tick_frame(options.to, options.from));
  report.frames = total;

  SF_INFO info{};
  info.samplerate = kAudioRate;
  info.channels = 1;
  const std::string ext = extension(out_path);
  if (ext == ".wav") info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  else if (ext == ".flac") info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  else throw AudioError("the audio file must end in .wav or .flac: " + out_path);
  SNDFILE *out = sf_open(out_path.c_str(), SFM_WRITE, &info);
  if (!out) throw AudioError("cannot write " + out_path + ": " + sf_strerror(nullptr));
  std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> closer(out, sf_close);
  sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);

  // The voices heard in the window, each with where it starts and the latest it can end.
  struct Heard {
    const VoiceSpan *span;
    int64_t begin, end;
    std::shared_ptr<const voicegen::Samples> samples;
  };
  std::vector<Heard> plan;
  for (const auto &s : spans) {
    // A voice that began before the window gets a negative begin: with `from` 36 and a start at
    // tick 18 it is -22050, and the mix then enters its file at sample 22050.
    int64_t begin = tick_frame(s.start, options.from);
    int64_t end = s.stop < 0 ? total : std::min(total, tick_frame(s.stop, options.from));
    if (end <= 0 || begin >= total || end <= begin) continue;
    plan.push_back({&s, begin, end, nullptr});
  }
  std::stable_sort(plan.begin(), plan.end(), [](const Heard &a, const Heard &b) { return a.begin < b.begin; });

  std::unordered_map<std::string, std::shared_ptr<const voicegen::Samples>> cache;
  std::set<std::string> missing;
  // A failed load is cached as null too, so a missing file is looked up once however many voices
  // name it.
  auto load = [&](const std::string &path) -> std::shared_ptr<const voicegen::Samples> {
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::shared_ptr<voicegen::Samples> s;
    std::string file = options.resolve ? options.resolve(path) : "";
    auto samples = std::make_shared<voicegen::Samples>();
    std::string error;
    if (!file.empty() && voicegen::read_sound(file, samples.get(), &error)) s = samples;
    cache[path] = s;
    return s;
  };

  std::vector<Heard> playing;
  std::vector<float> block;
  size_t next = 0;
  for (int64_t b0 = 0; b0 < total; b0 += kBlock) {
    const int64_t b1 = std::min(total, b0 + kBlock);
    while (next < plan.size() && plan[next].begin < b1) {
      Heard h = plan[next++];
      ++report.voices;
      h.samples = load(h.span->path);
      if (!h.samples) {
        ++report.missing;
        if (missing.insert(h.span->path).second) report.missing_paths.push_back(h.span->path);
        continue;  // silence for its time
      }
      const int64_t len = static_cast<int64_t>(h.samples->size());
      if (len == 0) continue;
      // A plain voice can't outlast its file, while a looping one wraps by the remainder below,
      // which is why empty files were skipped first.
      if (!h.span->loop) h.end = std::min(h.end, h.begin + len);
      playing.push_back(std::move(h));
    }
    block.assign(static_cast<size_t>(b1 - b0), 0.0f);
    for (const auto &h : playing) {
      const auto &src = *h.samples;
      const int64_t len = static_cast<int64_t>(src.size());
      const int64_t from = std::max(h.begin, b0), to = std::min(h.end, b1);
      for (int64_t f = from; f < to; ++f) {
        int64_t k = f - h.begin;
        if (h.span->loop) k %= len;
        block[static_cast<size_t>(f - b0)] += src[static_cast<size_t>(k)];
      }
    }
    std::erase_if(playing, [b1](const Heard &h) { return h.end <= b1; });
    for (auto &v : block) {
      if (std::fabs(v) > kKnee) ++report.limited;
      v = limit(v);
      report.peak = std::max(report.peak, std::fabs(v));
    }
    if (sf_writef_float(out, block.data(), static_cast<sf_count_t>(block.size())) != static_cast<sf_count_t>(block.size()))
      throw AudioError("cannot write all of " + out_path + ": " + sf_strerror(out));
    // Whole ticks only: the first full block of 16384 samples is 13.4 ticks, reported as from +
    // 13.
    if (options.progress) options.progress(options.from + b1 / kFramesPerTick);
  }
  // Releasing first keeps the holder from closing the file twice; closing by hand lets a failure
  // be reported.
  if (sf_close(closer.release()) != 0) throw AudioError("cannot finish " + out_path);
  return report;
}

}  // namespace sim
