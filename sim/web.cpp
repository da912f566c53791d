/*
 * Serves the live flight to a browser page over HTTP: the page's own files, a poll for state,
 * panel pictures and spots, voice files, and the user's inputs. A request first passes the
 * pre-routing check of its Host and Origin, then reaches its route's handler, which asks
 * LiveFlight and writes the answer. The constructor registers the routes; bind() must follow,
 * since it opens the port and fills the list of hosts that check reads, and then serve() blocks
 * until stop().
 */
#include "sim/web.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/text_util.h"
#ifdef TARVOX_SPEECH
#include "sim/web_speech.h"
#endif

namespace sim {

namespace fs = std::filesystem;

namespace {

using host::lower;

// A whole number from a query parameter, or `fallback` when it is missing or not one.
long long param(const httplib::Request &req, const char *name, long long fallback) {
  if (!req.has_param(name)) return fallback;
  const std::string v = req.get_param_value(name);
  // 19 digits is the length of the largest long long, so a longer text falls back here instead of
  // reaching strtoll, which would pin it to the limit.
  if (v.empty() || v.size() > 19) return fallback;
  char *end = nullptr;
  long long n = std::strtoll(v.c_str(), &end, 10);
  return end && *end == 0 ? n : fallback;
}

void refuse(httplib::Response &res, int status, const std::string &why) {
  res.status = status;
  res.set_content(why + "\n", "text/plain; charset=utf-8");
}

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
  if (!has_origin) return true;
  const std::string o = lower(origin);
  for (const auto &a : allowed)
    if (o == "http://" + a) return true;
  return false;
}

// Gives the resolved path of a regular file inside `root`, or "" for anything else, a missing file
// included, since canonical() fails on one.
std::string voice_file(const std::string &root, const std::string &rel) {
  if (root.empty() || rel.empty() || rel[0] == '/') return "";
  if (rel.find('\\') != std::string::npos || rel.find('\0') != std::string::npos) return "";
  size_t at = 0;
  // With <=, a trailing slash gets one more round: for "a/" `at` becomes 2, the size, and the
  // empty last part is refused, as is the middle one of "a//b".
  while (at <= rel.size()) {
    size_t slash = rel.find('/', at);
    std::string part = rel.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (part.empty() || part == "." || part == "..") return "";
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::error_code ec;
  fs::path base = fs::canonical(root, ec);
  if (ec) return "";
  fs::path file = fs::canonical(base / rel, ec);
  if (ec) return "";
  // Symbolic links are followed: what they lead to must still be inside the voice pack.
  auto b = base.begin(), f = file.begin();
  // Compared part by part, not as strings: with a base of /v/pack, the file /v/pack2/x fails at
  // "pack2", though its text begins with the base's.
  for (; b != base.end(); ++b, ++f)
    if (f == file.end() || *f != *b) return "";
  if (!fs::is_regular_file(file, ec)) return "";
  return file.string();
}

struct WebServer::Impl {
  LiveFlight &live;
  WebOptions options;
  httplib::Server server;
  std::vector<std::string> allowed;
  int port = 0;
  socket_t listen_socket = -1;

  Impl(LiveFlight &l, WebOptions o) : live(l), options(std::move(o)) {}

  void routes();
  void input(const httplib::Request &req, httplib::Response &res);
};

void WebServer::Impl::routes() {
  // At least four workers, because a poll may ask to wait up to two seconds. The count is captured
  // by value: the library calls the lambda after routes() has returned.
  const int threads = std::max(4, options.threads);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server.set_keep_alive_timeout(5);
  server.set_read_timeout(5);
  server.set_write_timeout(5);
#ifdef TARVOX_SPEECH
  server.set_payload_max_length(kMaxSpeechBody);  // the captain's speech; every other body is small
  add_speech_routes(server, live);
#else
  server.set_payload_max_length(4096);
#endif
  // The library's own options add SO_REUSEPORT, which would let a second server bind the same
  // port and take half the page's requests: only SO_REUSEADDR here, so a port in use is refused.
  server.set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listen_socket = sock;
  });

  // Runs ahead of the routes, so a refused request reaches none of them. It reads `allowed` at
  // each request, which is why the list can be filled after this is registered.
  server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
    if (!same_site(req.get_header_value("Host"), req.get_header_value("Origin"), req.has_header("Origin"), allowed)) {
      refuse(res, 403, "this server answers only its own page");
      return httplib::Server::HandlerResponse::Handled;
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.Get(R"(/|/app\.js|/style\.css)", [](const httplib::Request &req, httplib::Response &res) {
    const PageFile *f = page_file(req.path);
    if (!f) return refuse(res, 404, "not found");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self'; media-src 'self'; connect-src 'self'; "
                   "frame-ancestors 'none'");
    res.set_content(*f->body, f->type);
  });

  server.Get("/api/poll", [this](const httplib::Request &req, httplib::Response &res) {
    // Negative numbers become 0 before the cast, which would otherwise turn -1 into the largest
    // uint64_t.
    auto gen = static_cast<uint64_t>(std::max(0LL, param(req, "gen", 0)));
    auto seq = static_cast<uint64_t>(std::max(0LL, param(req, "seq", 0)));
    auto sv = static_cast<uint64_t>(std::max(0LL, param(req, "sv", 0)));
    long long wait = std::clamp(param(req, "wait", 0), 0LL, 2000LL);
    res.set_content(live.poll(gen, seq, sv, std::chrono::milliseconds(wait)), "application/json");
  });

  server.Post("/api/input", [this](const httplib::Request &req, httplib::Response &res) { input(req, res); });

  // The pattern must match the whole path, so an id with a dot, a slash or a capital finds no
  // route and ends as a 404.
  server.Get(R"(/api/panel/([a-z0-9_]{1,32})\.png)", [this](const httplib::Request &req, httplib::Response &res) {
    std::string png, error;
    if (!live.panel_png(req.matches[1], &png, &error)) return refuse(res, 404, error);
    res.set_content(png, "image/png");
  });

  server.Get(R"(/api/spots/([a-z0-9_]{1,32}))", [this](const httplib::Request &req, httplib::Response &res) {
    std::string json;
    if (!live.panel_spots(req.matches[1], &json)) return refuse(res, 404, "not loaded");
    res.set_content(json, "application/json");
  });

  server.Get(R"(/voice/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
    std::string file = voice_file(live.voice_root(), req.matches[1]);
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in) return refuse(res, 404, "not found");
    std::ostringstream body;
    body << in.rdbuf();
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(body.str(), media_type(file));
  });

  // A body already there is a handler's own reason and stays; only the library's bare errors, such
  // as a request over the payload limit, get a text here.
  server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
    if (res.body.empty()) refuse(res, res.status, res.status == 404 ? "not found" : "refused");
  });
}

// Turns the "do" parameter and its companions into one Input. Nothing is submitted until the
// parameters have passed, so a 400 leaves the flight untouched.
void WebServer::Impl::input(const httplib::Request &req, httplib::Response &res) {
  const std::string what = req.get_param_value("do");
  Input in;
  auto point = [&] {
    in.gauge = req.get_param_value("gauge");
    in.x = static_cast<int>(std::clamp(param(req, "x", 0), -100000LL, 100000LL));
    in.y = static_cast<int>(std::clamp(param(req, "y", 0), -100000LL, 100000LL));
    in.right = req.get_param_value("button") == "right";
  };
  if (what == "press" || what == "release") {
    in.kind = what == "press" ? Input::Press : Input::Release;
    point();
    if (in.gauge.empty()) return refuse(res, 400, "press and release need a gauge");
  } else if (what == "dial") {
    in.kind = Input::Dial;
    in.count = static_cast<int>(std::clamp(param(req, "count", 1), -100LL, 100LL));
  } else if (what == "pause" || what == "resume" || what == "restart") {
    in.kind = what == "pause" ? Input::Pause : what == "resume" ? Input::Resume : Input::Restart;
  } else if (what == "step") {
    in.kind = Input::Step;
    in.count = static_cast<int>(std::clamp(param(req, "count", 1), 1LL, 18LL * 3600));
  } else if (what == "speed") {
    in.kind = Input::Speed;
    char *end = nullptr;
    std::string v = req.get_param_value("value");
    in.value = std::strtod(v.c_str(), &end);
    // Written as !(value > 0) so that NaN, which strtod accepts, is refused too. "2x" fails
    // because `end` stops at the x.
    if (v.empty() || !end || *end || !(in.value > 0)) return refuse(res, 400, "speed needs a number above 0");
  } else if (what == "open" || what == "close") {
    in.kind = Input::Window;
    in.open = what == "open";
    in.count = static_cast<int>(param(req, "ident", -1));
  } else {
    return refuse(res, 400, "unknown input \"" + what + "\"");
  }
  std::string why = live.submit(in);
  if (!why.empty()) return refuse(res, 503, why);
  res.set_content("{}", "application/json");
}

WebServer::WebServer(LiveFlight &live, WebOptions options) : impl_(std::make_unique<Impl>(live, std::move(options))) {
  impl_->routes();
}

WebServer::~WebServer() = default;

int WebServer::bind() {
  Impl &m = *impl_;
  // Port 0 asks the system for a free port. Both ways end in one convention: the real port, or -1
  // on failure.
  int port = m.options.port == 0 ? m.server.bind_to_any_port(m.options.listen)
                                 : (m.server.bind_to_port(m.options.listen, m.options.port) ? m.options.port : -1);
  if (port <= 0)
    throw std::runtime_error("cannot listen on " + m.options.listen + " port " + std::to_string(m.options.port) +
                             " (in use, or not an address of this machine)");
  m.port = port;
  // The library listens with a backlog of 5: a burst of pages connecting at once would see
  // their connections dropped and retried seconds later. Listening again only lengthens it.
  if (m.listen_socket >= 0) ::listen(m.listen_socket, SOMAXCONN);
  const std::string p = ":" + std::to_string(port);
  m.allowed = {"127.0.0.1" + p, "localhost" + p, "[::1]" + p};
  std::string listen = lower(m.options.listen);
  // A bare IPv6 address gets the brackets it has in a Host header: "::1" becomes "[::1]".
  if (listen.find(':') != std::string::npos && listen.front() != '[') listen = "[" + listen + "]";
  // The wildcard addresses name no single host, so the names other machines use for this one must
  // come from `names`.
  if (listen != "0.0.0.0" && listen != "[::]") m.allowed.push_back(listen + p);
  for (const auto &n : m.options.names) m.allowed.push_back(lower(n) + p);
  return port;
}

void WebServer::serve() { impl_->server.listen_after_bind(); }

void WebServer::stop() { impl_->server.stop(); }

// Needs bind() first, as the port is 0 until then. A wildcard address is replaced by the loopback
// one, which a browser can open.
std::string WebServer::url() const {
  std::string host = impl_->options.listen;
  if (host == "0.0.0.0" || host == "::") host = "127.0.0.1";
  else if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(impl_->port) + "/";
}

}  // namespace sim
