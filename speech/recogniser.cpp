#include "speech/recogniser.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace speech {

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string tidy(const char *hyp) {
  std::string out;
  if (!hyp) return out;
  for (const char *p = hyp; *p; ++p) {
    if (*p == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += *p;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

struct Recogniser::Impl {
  cmd_ln_t *config = nullptr;
  ps_decoder_t *decoder = nullptr;
  double started = 0;
  std::string main_search;  // the setup's grammar's search ("" with the language model)
  ~Impl() {
    if (decoder) ps_free(decoder);
    if (config) cmd_ln_free_r(config);
  }
};

std::unique_ptr<Recogniser> Recogniser::open(const RecogniserSetup &setup, std::string *error) {
  namespace fs = std::filesystem;
  const std::string hmm = setup.model_dir + "/en-us";
  const std::string lm = setup.model_dir + "/en-us.lm.bin";
  const std::string dict = setup.dictionary.empty() ? setup.model_dir + "/cmudict-en-us.dict" : setup.dictionary;
  for (const auto &path : {hmm + "/mdef", dict}) {
    if (!fs::exists(path)) {
      *error = "no speech model at " + path + " (install pocketsphinx-en-us)";
      return nullptr;
    }
  }
  // The library's log and parts of its set-up are process-wide: one recogniser is made at a
  // time, with the log off (each decoder's own -logfn would reopen the shared log under the
  // others' feet).
  static std::mutex opening;
  std::lock_guard<std::mutex> lk(opening);
  err_set_logfp(nullptr);
  std::unique_ptr<Recogniser> r(new Recogniser);
  r->impl_ = std::make_unique<Impl>();
  Impl &im = *r->impl_;
  std::vector<std::string> args = {"-hmm", hmm, "-dict", dict};
  if (setup.grammar.empty()) {
    args.insert(args.end(), {"-lm", lm});
  } else {
    args.insert(args.end(), {"-wip", std::to_string(setup.word_penalty), "-lw", std::to_string(setup.language_weight)});
  }
  for (const auto &[name, value] : setup.options) args.insert(args.end(), {name, value});
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  im.config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
  if (!im.config) {
    *error = "the speech recogniser refused its settings (" + [&] {
      std::string all;
      for (const auto &a : args) all += (all.empty() ? "" : " ") + a;
      return all;
    }() + ")";
    return nullptr;
  }
  im.decoder = ps_init(im.config);
  if (!im.decoder) {
    *error = "the speech recogniser could not load its models from " + setup.model_dir;
    return nullptr;
  }
  for (const auto &[word, phones] : setup.extra_words) {
    if (ps_add_word(im.decoder, word.c_str(), phones.c_str(), FALSE) < 0) {
      *error = "the speech recogniser refused the pronunciation of \"" + word + "\"";
      return nullptr;
    }
  }
  if (!setup.grammar.empty()) {
    if (ps_set_jsgf_string(im.decoder, "commands", setup.grammar.c_str()) != 0 ||
        ps_set_search(im.decoder, "commands") != 0) {
      *error = "the speech recogniser refused the grammar (a word missing from its dictionary?)";
      return nullptr;
    }
    im.main_search = "commands";
  }
  return r;
}

Recogniser::~Recogniser() = default;

bool Recogniser::add_grammar(const std::string &name, const std::string &jsgf, std::string *error) {
  const char *main = ps_get_search(impl_->decoder);
  const std::string keep = main ? main : "";
  if (ps_set_jsgf_string(impl_->decoder, name.c_str(), jsgf.c_str()) != 0) {
    *error = "the speech recogniser refused the grammar \"" + name + "\"";
    return false;
  }
  // Adding a search leaves the current one as it was; say so all the same.
  if (!keep.empty()) ps_set_search(impl_->decoder, keep.c_str());
  return true;
}

void Recogniser::start(const std::string &grammar) {
  impl_->started = cpu_seconds();
  // Each utterance a stream of its own: the noise level and the cepstral mean the library keeps
  // for a stream would otherwise carry over from whatever was heard before, and the same words
  // would be heard one way after a quiet utterance and another after a loud one.
  ps_start_stream(impl_->decoder);
  const std::string want = grammar.empty() ? impl_->main_search : grammar;
  if (!want.empty()) {
    const char *now = ps_get_search(impl_->decoder);
    if (!now || want != now) ps_set_search(impl_->decoder, want.c_str());
  }
  ps_start_utt(impl_->decoder);
}

void Recogniser::feed(const int16_t *pcm, size_t n) {
  if (n) ps_process_raw(impl_->decoder, pcm, n, FALSE, FALSE);
}

Hearing Recogniser::finish() {
  ps_end_utt(impl_->decoder);
  int32 score = 0;
  Hearing h;
  h.words = tidy(ps_get_hyp(impl_->decoder, &score));
  h.score = score;
  for (ps_seg_t *seg = ps_seg_iter(impl_->decoder); seg; seg = ps_seg_next(seg)) {
    Hearing::Segment one;
    one.word = ps_seg_word(seg);
    if (size_t alt = one.word.find('('); alt != std::string::npos && alt > 0) one.word.resize(alt);  // "data(2)"
    ps_seg_frames(seg, &one.start, &one.end);
    h.segments.push_back(std::move(one));
  }
  h.seconds = cpu_seconds() - impl_->started;
  return h;
}

Hearing Recogniser::hear(const int16_t *pcm, size_t n, const std::string &grammar) {
  // Whole, the utterance's own mean sets the cepstral normalisation instead of a running guess.
  start(grammar);
  if (n) ps_process_raw(impl_->decoder, pcm, n, FALSE, TRUE);
  return finish();
}

std::vector<int16_t> to_listen_rate(const std::vector<float> &samples, int rate, uint32_t seed) {
  // Two-pole low-pass sections at 0.45 of the new rate (when it falls), then linear steps.
  std::vector<float> in = samples;
  if (rate > kListenRate) {
    const double pi = 3.14159265358979323846;
    const double w = 2 * pi * 0.45 * kListenRate / rate, alpha = std::sin(w) / (2 * 0.707), c = std::cos(w);
    const double a0 = 1 + alpha, b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    for (int pass = 0; pass < 2; ++pass) {
      double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
      for (auto &v : in) {
        double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = v, y2 = y1, y1 = y;
        v = static_cast<float>(y);
      }
    }
  }
  const double step = static_cast<double>(rate) / kListenRate;
  const size_t n = in.empty() ? 0 : static_cast<size_t>(static_cast<double>(in.size()) / step);
  std::vector<double> up(n);
  for (size_t i = 0; i < n; ++i) {
    double pos = static_cast<double>(i) * step;
    size_t k = static_cast<size_t>(pos);
    double f = pos - static_cast<double>(k);
    up[i] = in[k] * (1 - f) + (k + 1 < in.size() ? in[k + 1] : 0.0f) * f;
  }
  if (rate < kListenRate) {
    // The linear steps up from a lower rate leave images of its band above its half (8 kHz
    // audio would come with a ghost of its speech from 4 to 8 kHz): a windowed-sinc low-pass at
    // 0.47 of the old rate, steep enough that the band above stays empty, after them.
    constexpr int kTaps = 95;
    const double pi = 3.14159265358979323846, fc = 0.47 * rate / kListenRate;
    std::vector<double> h(kTaps);
    double sum = 0;
    for (int k = 0; k < kTaps; ++k) {
      const int m = k - kTaps / 2;
      h[static_cast<size_t>(k)] = (m == 0 ? 2 * fc : std::sin(2 * pi * fc * m) / (pi * m)) *
                                  (0.42 - 0.5 * std::cos(2 * pi * k / (kTaps - 1)) + 0.08 * std::cos(4 * pi * k / (kTaps - 1)));
      sum += h[static_cast<size_t>(k)];
    }
    std::vector<double> low(n);
    for (size_t i = 0; i < n; ++i) {
      double acc = 0;
      for (int k = 0; k < kTaps; ++k) {
        const long j = static_cast<long>(i) + k - kTaps / 2;
        if (j >= 0 && j < static_cast<long>(n)) acc += h[static_cast<size_t>(k)] * up[static_cast<size_t>(j)];
      }
      low[i] = acc / sum;
    }
    up.swap(low);
  }
  std::vector<int16_t> out(n);
  uint32_t state = seed ? seed : 1;
  for (size_t i = 0; i < n; ++i) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    double dither = (static_cast<double>(state) / 4294967296.0 - 0.5) * 8.0;  // about -42 dB below a quiet voice
    double s = std::round(up[i] * 32767.0 + dither);
    out[i] = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, s)));
  }
  return out;
}

}  // namespace speech
