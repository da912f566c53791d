// Hearing a flight: the voices of the journal mixed into one sound file, each at its tick's
// time (18 ticks a second), as long as the sound library played it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/journal.h"

namespace sim {

// One voice as it played: from its start until it was stopped or ended. A looping voice repeats
// its file until then; any other plays its file once, cut short if stopped before its end.
struct VoiceSpan {
  std::string path;     // as the plug-in gave it ("sound\tarvox\747\misc\oxy1.wav")
  int64_t start = 0;    // tick
  int64_t stop = -1;    // tick it was stopped or ended; -1 while still playing at the end
  bool loop = false;
};

// The voices of a journal, in the order they started, following the sound library's rules: a
// voice ends at its SoundEnd, a GaugeStopSound of its alias stops every plain voice of that
// alias (not a group's), TerminateSounds stops all; a group's next voice is known from the
// files its PlaySoundGroup listed.
std::vector<VoiceSpan> voice_spans(const std::vector<host::Entry> &entries);

// The same rules, entry by entry, for a listener that hears the voices as they happen: each
// entry fed may start voices and stop others. Spans are numbered in the order they started.
class VoiceTracker {
 public:
  struct Change {
    size_t span;     // index into spans()
    bool started;    // false: stopped or ended at spans()[span].stop
  };
  // Feeds one entry (in journal order) and returns what it started and stopped.
  std::vector<Change> feed(const host::Entry &e);
  const std::vector<VoiceSpan> &spans() const { return spans_; }
  // The spans still playing.
  std::vector<size_t> playing() const;

 private:
  struct Active {
    std::string name, path;
    bool group = false;
    std::vector<std::string> queue;  // the rest of its group
    size_t span = 0;
  };
  std::vector<VoiceSpan> spans_;
  std::vector<Active> active_;
  // Group voices due to start this tick, by group name: each list's first file starts next.
  std::map<std::string, std::vector<std::vector<std::string>>> due_;
  int64_t tick_ = -1;
};

struct AudioOptions {
  int64_t from = 0;   // first tick heard
  int64_t to = 0;     // the tick the sound file ends at
  // The Linux file of a voice path, or "" when there is none (the host's own lookup).
  std::function<std::string(const std::string &)> resolve;
  // Called now and then with the tick the mix has reached.
  std::function<void(int64_t)> progress;
};

struct AudioReport {
  int voices = 0;          // voices heard in the window
  int missing = 0;         // ... whose file was missing or unreadable: silence for their time
  std::vector<std::string> missing_paths;  // each missing path once
  int64_t frames = 0;
  int rate = 0;
  float peak = 0;          // loudest sample written (1 is full scale)
  int64_t limited = 0;     // samples the limiter softened because voices added up past its knee
};

struct AudioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr int kAudioRate = 22050;  // 1225 samples a tick: every start falls on a sample

// The sample a tick starts at, counted from `from`.
int64_t tick_frame(int64_t tick, int64_t from);
// Where the sum of the voices passes the knee, it is bent smoothly toward full scale and
// never reaches it, so overlapping voices never wrap or clip hard.
float limit(float x);

// Mixes the spans over [from, to) into a mono 16-bit file: WAV, or FLAC for a ".flac" name.
// Throws AudioError when the file cannot be written.
AudioReport render_audio(const std::vector<VoiceSpan> &spans, const AudioOptions &options, const std::string &out_path);

}  // namespace sim
