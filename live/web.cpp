/*
 * Serves the cockpit page and its HTTP interface over one LiveFlight. The constructor registers
 * the routes; bind() then picks the port and fills the list of accepted host names, so it must run
 * before serve(). Each request first passes the host and origin check, then a handler validates
 * its parameters, asks the live flight or a replay, and turns a failure into a status with a plain
 * text reason. Handlers share a count of waiting polls and a single replay slot guarded by a
 * mutex.
 */
#include "live/web.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "host/text_util.h"
#include "live/http.h"
#ifdef TARVOX_LOGBOOK
#include "live/logbook_page.h"
#endif
#ifdef TARVOX_SPEECH
#include "live/web_speech.h"
#endif

namespace live {

namespace fs = std::filesystem;
// The routes below use the server's types under the names C++ servers commonly give them.

namespace {

using host::lower;

// A query parameter that is not what it must be: answered 400 with the reason.
struct BadParam {
  std::string why;
};

// A whole number from a query parameter within [lo, hi], or `fallback` when it is missing. Any
// other text (a fraction, an exponent, NaN, a sign alone, more digits than the range allows)
// and a number outside the range are refused, never read as something else.
long long param(const http::Request &req, const char *name, long long fallback, long long lo, long long hi) {
  if (!req.has_param(name)) return fallback;
  // A repeated name has no single value to read, so it is refused rather than one being picked.
  if (req.params.count(name) > 1) throw BadParam{std::string("\"") + name + "\" is given more than once"};
  const std::string v = req.get_param_value(name);
  const size_t digits_at = !v.empty() && v[0] == '-' ? 1 : 0;
  // A lone "-" fails because its length is not above digits_at, and an empty value fails likewise
  // instead of taking the fallback. Nineteen nines pass this test but exceed a long long; strtoll
  // then returns the largest one, which the range check below refuses for any smaller `hi`.
  bool ok = v.size() > digits_at && v.size() <= 19;
  for (size_t i = digits_at; ok && i < v.size(); ++i) ok = v[i] >= '0' && v[i] <= '9';
  long long n = ok ? std::strtoll(v.c_str(), nullptr, 10) : 0;
  if (!ok || n < lo || n > hi)
    throw BadParam{std::string("\"") + name + "\" must be a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi)};
  return n;
}

// The body is never empty, which is how the error handler in routes() knows to leave this reason
// in place.
void refuse(http::Response &res, int status, const std::string &why) {
  res.status = status;
  res.set_content(why + "\n", "text/plain; charset=utf-8");
}

// The extension is compared in lower case, so "A.WAV" is audio/wav. The nosniff header keeps
// browsers from guessing another type, so a new audio format needs its row here.
std::string media_type(const std::string &path) {
  std::string ext = lower(fs::path(path).extension().string());
  if (ext == ".wav") return "audio/wav";
  if (ext == ".flac") return "audio/flac";
  if (ext == ".ogg") return "audio/ogg";
  if (ext == ".mp3") return "audio/mpeg";
  return "application/octet-stream";
}

}  // namespace

bool same_site(const std::string &host, const std::string &origin, bool has_origin,
               const std::vector<std::string> &allowed) {
  const std::string h = lower(host);
  if (std::find(allowed.begin(), allowed.end(), h) == allowed.end()) return false;
  // Browsers leave Origin out of ordinary page loads, so its absence cannot be a reason to refuse.
  if (!has_origin) return true;
  const std::string o = lower(origin);
  for (const auto &a : allowed)
    if (o == "http://" + a) return true;
  return false;
}

// Returns the full path of a regular file inside `root`, or an empty string for anything else. The
// text of `rel` is checked before the disk is touched, then the resolved path is checked again.
std::string voice_file(const std::string &root, const std::string &rel) {
  if (root.empty() || rel.empty() || rel[0] == '/') return "";
  // A backslash separates folders on some platforms, and a NUL would end the path early in system
  // calls.
  if (rel.find('\\') != std::string::npos || rel.find('\0') != std::string::npos) return "";
  size_t at = 0;
  // The `<=` lets a trailing slash be seen: for "a/" the second pass starts at 2, the length,
  // finds an empty part and refuses it. "a//b" is refused the same way.
  while (at <= rel.size()) {
    size_t slash = rel.find('/', at);
    std::string part = rel.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (part.empty() || part == "." || part == "..") return "";
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::error_code ec;
  // Both paths are resolved to the same absolute form, or the comparison below would mean nothing.
  // canonical() also fails for a file that does not exist, which ends in the empty result.
  fs::path base = fs::canonical(root, ec);
  if (ec) return "";
  fs::path file = fs::canonical(base / rel, ec);
  if (ec) return "";
  // Symbolic links are followed: what they lead to must still be inside the voice pack.
  auto b = base.begin(), f = file.begin();
  // Comparing part by part keeps a base of /data/voice from accepting /data/voice2/x, as a
  // comparison of text prefixes would.
  for (; b != base.end(); ++b, ++f)
    if (f == file.end() || *f != *b) return "";
  if (!fs::is_regular_file(file, ec)) return "";
  return file.string();
}

struct WebServer::Impl {
  // Held by reference, so the flight must outlive the server.
  LiveFlight &live;
  WebOptions options;
  http::Server server;
  // Written by bind() and read by request handlers without a lock, so it must not change once the
  // server is serving.
  std::vector<std::string> allowed;
  int port = 0;
  // Polls waiting for news at once: the rest are answered at once, so waiting polls never take
  // every worker from the page's input and pictures.
  std::atomic<int> waiting{0};

  Impl(LiveFlight &l, WebOptions o) : live(l), options(std::move(o)) {}

  // The flight replayed now (one at a time: each is the whole flight flown again, held).
  std::mutex replay_mu;
  // -1 matches no request, since the handlers accept flight numbers from 0 up.
  int64_t replay_id = -1;
  // Shared so that a request still reading a replay keeps it alive when another flight takes the
  // slot.
  std::shared_ptr<Replay> replay;
  std::string replay_refused;  // why flight replay_id cannot be replayed
  // The replay of `flight`, flown again when another was replayed before; nullptr with the
  // reason in *why (and the status to answer) when there is none.
  std::shared_ptr<Replay> replay_of(int64_t flight, std::string *why, int *status);

  void routes();
  void replay_routes();
  void input(const http::Request &req, http::Response &res);
};

// The lock is held while the flight is flown again, so a second request for it waits and then
// shares the result instead of flying it twice. Requests that alternate between two flights
// rebuild the replay at every change.
std::shared_ptr<Replay> WebServer::Impl::replay_of(int64_t flight, std::string *why, int *status) {
  std::lock_guard<std::mutex> lk(replay_mu);
  if (flight != replay_id) {
    // The slot lets go of the old replay before the next is built, so both are held at once only
    // while a request still uses the old one.
    replay.reset();
    replay_refused.clear();
    // Set before the attempt, so a refusal is remembered too: asking for the same flight again
    // returns the stored reason without another try.
    replay_id = flight;
    try {
      replay = options.replay(flight);
      if (!replay) replay_refused = "there is no flight " + std::to_string(flight) + " to replay";
      else replay->draw_ahead();
    } catch (const std::exception &e) {
      replay_refused = e.what();
    }
  }
  // The wording of the reason picks the status: text starting with "there is no flight" gives 404,
  // any other gives 409. Changing that message above means changing the test here.
  if (!replay) {
    *why = replay_refused;
    *status = replay_refused.rfind("there is no flight", 0) == 0 ? 404 : 409;
  }
  return replay;
}

void WebServer::Impl::replay_routes() {
  // The replay page is the cockpit's own, reading moments of a flight kept instead of the
  // live flight.
  server.Get("/replay", [](const http::Request &, http::Response &res) {
    const PageFile *f = page_file("/");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self'; media-src 'self'; connect-src 'self'; "
                   "frame-ancestors 'none'");
    res.set_content(*f->body, f->type);
  });
  // On failure it has already answered, so a caller that gets nullptr must return without touching
  // the response.
  auto which = [this](const http::Request &req, http::Response &res) -> std::shared_ptr<Replay> {
    if (!options.replay) {
      refuse(res, 404, "no flight can be replayed here (tarvox serve --log keeps flights to replay)");
      return nullptr;
    }
    int64_t flight = 0;
    try {
      // The fallback lies outside the accepted range, so -1 here can only mean the parameter was
      // missing; a typed "-1" is refused inside param().
      flight = param(req, "flight", -1, 0, 999999999999LL);
    } catch (const BadParam &e) {
      refuse(res, 400, e.why);
      return nullptr;
    }
    if (flight < 0) {
      refuse(res, 400, "which flight? (flight=N)");
      return nullptr;
    }
    std::string why;
    int status = 409;
    auto r = replay_of(flight, &why, &status);
    if (!r) refuse(res, status, why);
    return r;
  };
  // A moment's tick or a picture's version: a whole number, 0 when not given.
  auto number = [](const http::Request &req, http::Response &res, const char *name, int64_t *v) {
    try {
      *v = param(req, name, 0, 0, 999999999999LL);
      return true;
    } catch (const BadParam &e) {
      refuse(res, 400, e.why);
      return false;
    }
  };
  // The helpers are captured by copy because these handlers run long after replay_routes() has
  // returned.
  server.Get("/api/replay/at", [which, number](const http::Request &req, http::Response &res) {
    int64_t tick = 0;
    // Checked before the flight is looked up, so a malformed tick never sets off the costly
    // replay.
    if (!number(req, res, "tick", &tick)) return;
    auto r = which(req, res);
    if (!r) return;
    res.set_content(r->at_json(tick), "application/json");
  });
  // The pattern admits no dot, slash or capital in the name, so what reaches panel_png is a plain
  // name of at most 32 characters.
  server.Get(R"(/api/replay/panel/([a-z0-9_]{1,32})\.png)", [which, number](const http::Request &req, http::Response &res) {
    int64_t v = 0;
    if (!number(req, res, "v", &v)) return;
    auto r = which(req, res);
    if (!r) return;
    std::string png, error;
    if (!r->panel_png(req.matches[1], static_cast<uint64_t>(v), &png, &error)) return refuse(res, 404, error);
    res.set_content(png, "image/png");
  });
  server.Get(R"(/api/replay/spots/([a-z0-9_]{1,32}))", [which](const http::Request &req, http::Response &res) {
    auto r = which(req, res);
    if (!r) return;
    std::string json;
    if (!r->panel_spots(req.matches[1], &json)) return refuse(res, 404, "not loaded");
    res.set_content(json, "application/json");
  });
}

void WebServer::Impl::routes() {
  http::Limits limits;
  limits.workers = std::max(4, options.threads);
#ifdef TARVOX_SPEECH
  // The captain's speech is the one large body; every other is small.
  limits.large_body_path = "/api/speech";
  limits.large_body_bytes = kMaxSpeechBody;
  add_speech_routes(server, live);
#endif
  server.set_limits(limits);

  // The check sits ahead of routing, so a new route is covered without doing anything itself.
  server.set_pre_routing_handler([this](const http::Request &req, http::Response &res) {
    if (!same_site(req.get_header_value("Host"), req.get_header_value("Origin"), req.has_header("Origin"), allowed)) {
      refuse(res, 403, "this server answers only its own page");
      return http::Server::HandlerResponse::Handled;
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    return http::Server::HandlerResponse::Unhandled;
  });

  server.Get(R"(/|/[a-z0-9_-]{1,40}\.(html|js|css|svg))", [](const http::Request &req, http::Response &res) {
    const PageFile *f = page_file(req.path);
    if (!f) return refuse(res, 404, "not found");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self'; media-src 'self'; connect-src 'self'; "
                   "frame-ancestors 'none'");
    res.set_content(*f->body, f->type);
  });

  server.Get("/api/poll", [this](const http::Request &req, http::Response &res) {
    // Eighteen nines fit both a signed 64-bit number and the length limit in param().
    constexpr long long kMax = 999999999999999999LL;
    uint64_t gen = 0, seq = 0, sv = 0;
    long long wait = 0;
    try {
      gen = static_cast<uint64_t>(param(req, "gen", 0, 0, kMax));
      seq = static_cast<uint64_t>(param(req, "seq", 0, 0, kMax));
      sv = static_cast<uint64_t>(param(req, "sv", 0, 0, kMax));
      // The cap of 2000 milliseconds bounds how long one poll can ask to hold a worker.
      wait = param(req, "wait", 0, 0, 2000);
    } catch (const BadParam &e) {
      return refuse(res, 400, e.why);
    }
    const bool waits = wait > 0;
    // fetch_add returns the count before this poll. With 8 threads the limit is 6: the sixth poll
    // sees 5 and waits, the seventh sees 6 and is answered at once. With 1 thread, 3/4 rounds down
    // to 0 and max() still lets one wait.
    if (waits && waiting.fetch_add(1) >= std::max(1, options.threads * 3 / 4)) wait = 0;
    std::string json = live.poll(gen, seq, sv, std::chrono::milliseconds(wait));
    // Tests `waits`, not `wait`: a poll turned away above had its wait set to 0 but was still
    // counted, and must be taken off again.
    if (waits) waiting.fetch_sub(1);
    res.set_content(json, "application/json");
  });

  server.Post("/api/input", [this](const http::Request &req, http::Response &res) { input(req, res); });

  server.Get(R"(/api/panel/([a-z0-9_]{1,32})\.png)", [this](const http::Request &req, http::Response &res) {
    std::string png, error;
    if (!live.panel_png(req.matches[1], &png, &error)) return refuse(res, 404, error);
    res.set_content(png, "image/png");
  });

  server.Get(R"(/api/spots/([a-z0-9_]{1,32}))", [this](const http::Request &req, http::Response &res) {
    std::string json;
    if (!live.panel_spots(req.matches[1], &json)) return refuse(res, 404, "not loaded");
    res.set_content(json, "application/json");
  });

  // The debrief of the flight so far, a page of its own (live/report.h).
  server.Get("/debrief", [this](const http::Request &, http::Response &res) {
    std::string page;
    try {
      // A failure to build the page is a 503, while an empty page means there is nothing to show
      // and is a 404.
      page = live.debrief_html();
    } catch (const std::exception &e) {
      return refuse(res, 503, e.what());
    }
    if (page.empty()) return refuse(res, 404, "this flight has no lines to debrief");
    res.set_content(page, "text/html; charset=utf-8");
  });

#ifdef TARVOX_LOGBOOK
  // The flights kept (tarvox serve --log), and each one's debrief, after a restart too.
  server.Get("/logbook", [this](const http::Request &, http::Response &res) {
    if (options.logbook.empty()) return refuse(res, 404, "no logbook is kept (tarvox serve --log keeps one)");
    try {
      res.set_content(live::logbook_page(options.logbook), "text/html; charset=utf-8");
    } catch (const std::exception &e) {
      return refuse(res, 503, e.what());
    }
  });
  server.Get(R"(/logbook/([0-9]{1,12}))", [this](const http::Request &req, http::Response &res) {
    if (options.logbook.empty()) return refuse(res, 404, "no logbook is kept (tarvox serve --log keeps one)");
    std::string page;
    try {
      // The route allows at most 12 digits, so stoll cannot overflow.
      page = live::logbook_debrief(options.logbook, std::stoll(req.matches[1]), live.phrases());
    } catch (const std::exception &e) {
      return refuse(res, 503, e.what());
    }
    if (page.empty()) return refuse(res, 404, "the logbook has no such flight");
    res.set_content(page, "text/html; charset=utf-8");
  });
#endif

  server.Get(R"(/voice/(.+))", [this](const http::Request &req, http::Response &res) {
    // This pattern lets slashes and dots through, so voice_file alone decides which paths may be
    // read.
    std::string file = voice_file(live.voice_root(), req.matches[1]);
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in) return refuse(res, 404, "not found");
    std::ostringstream body;
    body << in.rdbuf();
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(body.str(), media_type(file));
  });

  replay_routes();

  // Only fills in a body that is still empty, so the reasons the handlers gave survive.
  server.set_error_handler([](const http::Request &, http::Response &res) {
    if (res.body.empty()) refuse(res, res.status, res.status == 404 ? "not found" : "refused");
  });
}

// The try block spans the whole function, so a BadParam thrown from any branch, or from inside the
// point lambda, ends in the one 400 answer at the bottom.
void WebServer::Impl::input(const http::Request &req, http::Response &res) try {
  const std::string what = req.get_param_value("do");
  Input in;
  auto point = [&] {
    in.gauge = req.get_param_value("gauge");
    in.x = static_cast<int>(param(req, "x", 0, -100000, 100000));
    in.y = static_cast<int>(param(req, "y", 0, -100000, 100000));
    const std::string button = req.get_param_value("button");
    if (!button.empty() && button != "left" && button != "right") throw BadParam{"button is left or right"};
    // A missing button counts as left.
    in.right = button == "right";
  };
  if (what == "press" || what == "release") {
    in.kind = what == "press" ? Input::Press : Input::Release;
    point();
    if (in.gauge.empty()) return refuse(res, 400, "press and release need a gauge");
    if (in.gauge.size() > 32) return refuse(res, 404, "no gauge of so long a name");
  } else if (what == "dial") {
    in.kind = Input::Dial;
    // Turns both ways are accepted, from -100 to 100, with one step when no count is given. Zero
    // is within that range, so it needs its own refusal.
    in.count = static_cast<int>(param(req, "count", 1, -100, 100));
    if (in.count == 0) return refuse(res, 400, "a dial turn of no steps");
  } else if (what == "pause" || what == "resume" || what == "restart") {
    in.kind = what == "pause" ? Input::Pause : what == "resume" ? Input::Resume : Input::Restart;
  } else if (what == "step") {
    in.kind = Input::Step;
    // At most 64800 steps in one request.
    in.count = static_cast<int>(param(req, "count", 1, 1, 18 * 3600));
  } else if (what == "speed") {
    in.kind = Input::Speed;
    // Digits with a decimal point at most: no exponent, infinity or NaN.
    const std::string v = req.get_param_value("value");
    // "2.5" and ".5" pass; "1e3", "-1", "1.2.3" and "." do not. The pattern alone would still let
    // through 0 or 5000, which the range test below refuses.
    const bool plain = !v.empty() && v.size() <= 12 && v.find_first_not_of("0123456789.") == std::string::npos &&
                       std::count(v.begin(), v.end(), '.') <= 1 && v != ".";
    in.value = plain ? std::strtod(v.c_str(), nullptr) : 0;
    if (!plain || in.value < 0.05 || in.value > 1000)
      return refuse(res, 400, "speed needs a number from 0.05 to 1000");
  } else if (what == "fly") {
    in.kind = Input::Fly;
    // Presence is tested first because the fallback of 0 is itself an accepted number; without
    // this, a request lacking the flight would silently choose 0. The ident below is guarded for
    // the same reason.
    if (!req.has_param("flight")) return refuse(res, 400, "fly needs a flight's number");
    in.count = static_cast<int>(param(req, "flight", 0, 0, 1000));
  } else if (what == "open" || what == "close") {
    in.kind = Input::Window;
    in.open = what == "open";
    if (!req.has_param("ident")) return refuse(res, 400, "open and close need a window's ident");
    // The upper limit is the largest 32-bit signed integer, so the cast to int loses nothing.
    in.count = static_cast<int>(param(req, "ident", 0, 0, 2147483647));
  } else if (what == "brake") {
    in.kind = Input::Brake;
    const std::string set = req.get_param_value("set");
    if (set != "1" && set != "0") return refuse(res, 400, "brake needs set=1 (set) or set=0 (released)");
    // The brake borrows the window's `open` field: true means set.
    in.open = set == "1";
  } else {
    // Cut to 40 characters so that a long value is not echoed back whole.
    return refuse(res, 400, "unknown input \"" + what.substr(0, 40) + "\"");
  }
  std::string why;
  // Names are checked before the input is submitted, so an unknown one gets a 404 and never
  // reaches submit(). An empty string from submit() means the input was taken; a refusal is a 400
  // for `fly` and a 503 for every other kind.
  if (!live.names_loaded(in, &why)) return refuse(res, 404, why);
  why = live.submit(in);
  if (!why.empty()) return refuse(res, in.kind == Input::Fly ? 400 : 503, "not taken: " + why);
  res.set_content("{}", "application/json");
} catch (const BadParam &e) {
  refuse(res, 400, e.why);
}

WebServer::WebServer(LiveFlight &live, WebOptions options) : impl_(std::make_unique<Impl>(live, std::move(options))) {
  impl_->routes();
}

WebServer::~WebServer() = default;

// Throws when the address cannot be had, and returns the port in use, which differs from the
// option when that is 0 and any free port is taken.
int WebServer::bind() {
  Impl &m = *impl_;
  int port = m.options.port == 0 ? m.server.bind_to_any_port(m.options.listen)
                                 : (m.server.bind_to_port(m.options.listen, m.options.port) ? m.options.port : -1);
  if (port <= 0)
    throw std::runtime_error("cannot listen on " + m.options.listen + " port " + std::to_string(m.options.port) +
                             " (in use, or not an address of this machine)");
  m.port = port;
  const std::string p = ":" + std::to_string(port);
  m.allowed = {"127.0.0.1" + p, "localhost" + p, "[::1]" + p};
  std::string listen = lower(m.options.listen);
  // A Host header writes an IPv6 address in brackets, so "::1" has to become "[::1]" to match.
  if (listen.find(':') != std::string::npos && listen.front() != '[') listen = "[" + listen + "]";
  // The wildcard addresses mean every interface and are not names a page is opened by. When
  // listening on one, any name or address besides the loopback ones must come from options.names,
  // written without a port.
  if (listen != "0.0.0.0" && listen != "[::]") m.allowed.push_back(listen + p);
  for (const auto &n : m.options.names) m.allowed.push_back(lower(n) + p);
  return port;
}

void WebServer::serve() { impl_->server.listen_after_bind(); }

void WebServer::stop() { impl_->server.stop(); }

std::string WebServer::url() const {
  std::string host = impl_->options.listen;
  if (host == "0.0.0.0" || host == "::") host = "127.0.0.1";
  else if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(impl_->port) + "/";
}

}  // namespace live
