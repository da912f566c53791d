/*
 * Runs a small HTTP/1.0 and 1.1 server on Linux epoll. The thread inside listen_after_bind owns
 * the sockets and connections and does the reading, parsing and writing, while worker threads run
 * the handlers. They meet in two queues under one mutex: parsed requests go out as jobs, and
 * finished answers come back with a wake-up through an eventfd. A connection goes from Reading to
 * Working to Writing, then back to Reading, or through Draining to its close. Set limits, routes
 * and handlers and call bind before listen_after_bind, because the running threads read the
 * settings without a lock.
 */
#include "live/http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace live::http {

namespace {

using Clock = std::chrono::steady_clock;

// Folds ASCII letters only and does not depend on the locale, as tolower would.
char lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string s) {
  for (auto &c : s) c = lower_char(c);
  return s;
}

// RFC 9110 token characters (header names, methods).
bool token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  // strchr also finds the string's own terminator, so a NUL must be ruled out separately.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

// A header value's characters: visible ones, space and tab, and bytes from 0x80 up.
bool value_char(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

// Percent-decoding; false for a broken escape or a NUL (which no name here may hold).
bool decode(const std::string &in, bool plus_is_space, std::string *out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Both digits must be there: "%4" at the end of the text is a broken escape.
      if (i + 2 >= in.size()) return false;
      int hi = hex_digit(in[i + 1]), lo = hex_digit(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      // Skips the two digits: "%41" gives 4 * 16 + 1 = 65, an 'A'. The text is decoded once, so
      // "%2541" comes out as "%41".
      i += 2;
    } else if (c == '+' && plus_is_space) {
      c = ' ';
    }
    if (c == '\0') return false;
    *out += c;
  }
  return true;
}

// A whole number of decimal digits only, below 10^15: false for anything else.
bool digits(const std::string &s, int64_t *n) {
  // Fifteen digits fit an int64_t, so the sum below cannot overflow. Leading zeros count towards
  // the fifteen, and *n is left untouched on failure.
  if (s.empty() || s.size() > 15) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *n = v;
  return true;
}

Parsed refused(int status, std::string why) {
  Parsed p;
  p.outcome = Parsed::Refused;
  p.status = status;
  p.why = std::move(why);
  return p;
}

// Headers a request may carry once only: two of them are two different requests to different
// readers (a proxy takes one, the server the other).
const char *const kSingle[] = {"host", "origin", "content-length", "transfer-encoding", "range",
                               "content-type", "connection", "referer"};

const char *reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // A status without its own line gets the general phrase of its range, for example "Bad
    // Request" for 418.
    default: return status < 300 ? "OK" : status < 500 ? "Bad Request" : "Server Error";
  }
}

}  // namespace

// ---- Request and Response --------------------------------------------------------------------

bool Request::has_header(const std::string &name) const {
  // parse_request stores header names in lower case, so only the name asked for has to be folded.
  const std::string n = lowered(name);
  for (const auto &h : headers)
    if (h.first == n) return true;
  return false;
}

// Returns the first header of that name. An absent header and an empty one both give "", so ask
// has_header where the difference matters.
std::string Request::get_header_value(const std::string &name) const {
  const std::string n = lowered(name);
  for (const auto &h : headers)
    if (h.first == n) return h.second;
  return "";
}

bool Request::has_param(const std::string &name) const { return params.count(name) > 0; }

std::string Request::get_param_value(const std::string &name) const {
  auto it = params.find(name);
  return it == params.end() ? "" : it->second;
}

// Replaces a header of the same name, whatever its case, and keeps the spelling it was first set
// with. A name or value holding a line break or NUL leaves the headers as they were.
void Response::set_header(const std::string &name, const std::string &value) {
  // A header split by a line break would be two answers' worth of headers.
  for (char c : name + value)
    if (c == '\r' || c == '\n' || c == '\0') return;
  for (auto &h : headers)
    if (lowered(h.first) == lowered(name)) {
      h.second = value;
      return;
    }
  headers.emplace_back(name, value);
}

bool Response::has_header(const std::string &name) const {
  for (const auto &h : headers)
    if (lowered(h.first) == lowered(name)) return true;
  return false;
}

void Response::set_content(const std::string &b, const std::string &type) {
  body = b;
  set_header("Content-Type", type);
}

// ---- the grammar and the bounds --------------------------------------------------------------

namespace {
// The body a request may carry, by what its first bytes say it is.
size_t body_bound(const Limits &limits, const std::string &in) {
  // Judged from the raw first bytes, because the bound is needed before the request can be parsed.
  // The path must be followed by a space or '?': with "/x" as the large path, "POST /x?a" gets the
  // larger bound and "POST /xy" the usual one.
  if (limits.large_body_path.empty()) return limits.body_bytes;
  const std::string start = "POST " + limits.large_body_path;
  if (in.size() > start.size() && in.compare(0, start.size(), start) == 0 &&
      (in[start.size()] == ' ' || in[start.size()] == '?'))
    return std::max(limits.body_bytes, limits.large_body_bytes);
  return limits.body_bytes;
}
}  // namespace

// The most on_readable buffers for a connection. A request still incomplete at this size is
// answered with 413 by try_parse.
size_t input_bound(const Limits &limits, const std::string &in) {
  // Chunked framing may wrap each byte in a few more; past four to one it is only padding.
  return limits.header_bytes + 4 * body_bound(limits, in) + 1024;
}

// Reads one request from the front of the buffer and keeps no state between calls: when bytes are
// lacking it returns a default Parsed and is called again with the longer buffer. On Done,
// consumed says where the next request starts. The request's fields are to be used only after
// Done.
Parsed parse_request(const std::string &in, const Limits &limits, Request *req) {
  // Empty lines before a request are allowed (a client's stray line end after a body).
  size_t start = 0;
  while (start + 1 < in.size() && in[start] == '\r' && in[start + 1] == '\n' && start < 64) start += 2;
  // end is the line break of the last head line, so the headers stop before end + 2 and the body
  // starts at end + 4.
  size_t end = in.find("\r\n\r\n", start);
  if (end == std::string::npos) {
    if (in.size() - start > limits.header_bytes)
      return refused(431, "the request line and headers are over " + std::to_string(limits.header_bytes) + " bytes");
    // A bare line feed or a NUL is refused at once rather than when the bound is reached.
    if (in.find('\0', start) != std::string::npos) return refused(400, "a NUL in the request's head");
    return Parsed{};
  }
  if (end + 4 - start > limits.header_bytes)
    return refused(431, "the request line and headers are over " + std::to_string(limits.header_bytes) + " bytes");

  *req = Request{};
  size_t line_end = in.find("\r\n", start);
  const std::string line = in.substr(start, line_end - start);
  // Exactly two single spaces are accepted; a third one anywhere in the line is refused.
  size_t sp1 = line.find(' '), sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos || line.find(' ', sp2 + 1) != std::string::npos)
    return refused(400, "the request line is not METHOD TARGET VERSION");
  req->method = line.substr(0, sp1);
  req->target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  req->version = line.substr(sp2 + 1);
  if (req->method.empty() || !std::all_of(req->method.begin(), req->method.end(),
                                          [](char c) { return c >= 'A' && c <= 'Z'; }))
    return refused(400, "a malformed method");
  if (req->version != "HTTP/1.1" && req->version != "HTTP/1.0") {
    if (req->version.compare(0, 5, "HTTP/") == 0) return refused(505, "only HTTP/1.0 and HTTP/1.1 are spoken here");
    return refused(400, "a malformed version");
  }
  // Only targets that start with a slash are taken, so "*" and full URLs are refused.
  if (req->target.empty() || req->target[0] != '/') return refused(400, "the target is not a path");
  // This looks at the target as sent. Spaces and bytes outside ASCII must arrive percent-encoded,
  // and the decoded path may therefore contain them.
  for (unsigned char c : req->target)
    if (c <= 0x20 || c >= 0x7f || c == '#') return refused(400, "a character the target may not hold");

  // Headers: "name: value", one to a line, no folding, no space before the colon.
  size_t at = line_end + 2;
  // Without headers line_end equals end, so at starts at end + 2 and the loop does not run.
  while (at < end + 2) {
    size_t e = in.find("\r\n", at);
    const std::string h = in.substr(at, e - at);
    at = e + 2;
    if (req->headers.size() >= limits.header_count)
      return refused(431, "more than " + std::to_string(limits.header_count) + " headers");
    size_t colon = h.find(':');
    if (colon == std::string::npos || colon == 0) return refused(400, "a header line without a name");
    // This also catches a space before the colon and a continuation line, which starts with a
    // space or tab.
    for (size_t i = 0; i < colon; ++i)
      if (!token_char(static_cast<unsigned char>(h[i]))) return refused(400, "a malformed header name");
    size_t v0 = colon + 1, v1 = h.size();
    while (v0 < v1 && (h[v0] == ' ' || h[v0] == '\t')) ++v0;
    while (v1 > v0 && (h[v1 - 1] == ' ' || h[v1 - 1] == '\t')) --v1;
    // Checks the untrimmed value. A lone carriage return or line feed is refused here, since only
    // the pair ends a line.
    for (size_t i = colon + 1; i < h.size(); ++i)
      if (!value_char(static_cast<unsigned char>(h[i]))) return refused(400, "a control character in a header");
    req->headers.emplace_back(lowered(h.substr(0, colon)), h.substr(v0, v1 - v0));
  }
  for (const char *name : kSingle) {
    int n = 0;
    for (const auto &h : req->headers) n += h.first == name;
    if (n > 1) return refused(400, std::string("more than one ") + name + " header");
  }
  if (req->version == "HTTP/1.1" && !req->has_header("host")) return refused(400, "no Host header");

  // The whole value is compared, not a list. HTTP/1.1 stays open unless told "close", and HTTP/1.0
  // closes unless told "keep-alive".
  const std::string connection = lowered(req->get_header_value("connection"));
  req->keep_alive = req->version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";

  // The target: the path decoded, the query into parameters.
  size_t q = req->target.find('?');
  // Without a query q is npos and substr takes the whole target. A plus sign stays a plus in the
  // path and means a space only in the query.
  if (!decode(req->target.substr(0, q), false, &req->path)) return refused(400, "a malformed escape in the path");
  if (q != std::string::npos) {
    const std::string query = req->target.substr(q + 1);
    size_t p = 0;
    // For "a=1&b" the steps are p = 0, 4 and then 6, which is past the size of 5 and ends the
    // loop. "b" becomes a parameter with an empty value, and empty pairs are skipped.
    while (p <= query.size()) {
      size_t amp = query.find('&', p);
      if (amp == std::string::npos) amp = query.size();
      const std::string pair = query.substr(p, amp - p);
      if (!pair.empty()) {
        // Split before decoding, so an escaped '&' or '=' stays part of the name or value it is
        // in.
        size_t eq = pair.find('=');
        std::string k, v;
        if (!decode(pair.substr(0, eq), true, &k) ||
            !decode(eq == std::string::npos ? "" : pair.substr(eq + 1), true, &v))
          return refused(400, "a malformed escape in the query");
        req->params.emplace(std::move(k), std::move(v));
      }
      p = amp + 1;
    }
  }

  // One byte range at most: more would let a small request ask for a file many times over.
  if (req->has_header("range")) {
    const std::string r = req->get_header_value("range");
    if (r.compare(0, 6, "bytes=") != 0 || r.find(',') != std::string::npos)
      return refused(416, "one byte range at most");
    const std::string spec = r.substr(6);
    size_t dash = spec.find('-');
    if (dash == std::string::npos) return refused(416, "a malformed range");
    // -1 stands for a side left out: "bytes=500-" gives 500 and -1, and "bytes=-500" gives -1 and
    // 500, meaning the last 500 bytes. The body's size is not known yet, so answer resolves these
    // later.
    int64_t a = -1, b = -1;
    const std::string first = spec.substr(0, dash), last = spec.substr(dash + 1);
    if (!first.empty() && !digits(first, &a)) return refused(416, "a malformed range");
    if (!last.empty() && !digits(last, &b)) return refused(416, "a malformed range");
    if (first.empty() && last.empty()) return refused(416, "a malformed range");
    if (a >= 0 && b >= 0 && b < a) return refused(416, "a range that ends before it starts");
    req->has_range = true;
    req->range_first = a;
    req->range_last = b;
  }

  // The body: its length given once, as digits only, or chunked; never both.
  const size_t body_max = body_bound(limits, in);
  size_t body_at = end + 4;
  const bool has_length = req->has_header("content-length"), chunked = req->has_header("transfer-encoding");
  if (has_length && chunked) return refused(400, "both Content-Length and Transfer-Encoding");
  if (has_length) {
    int64_t n = 0;
    if (!digits(req->get_header_value("content-length"), &n)) return refused(400, "a malformed Content-Length");
    // Tested before waiting for the body, so an oversized one is refused on its announced length.
    if (static_cast<size_t>(n) > body_max)
      return refused(413, "a body over " + std::to_string(body_max) + " bytes");
    if (in.size() < body_at + static_cast<size_t>(n)) return Parsed{};
    req->body = in.substr(body_at, static_cast<size_t>(n));
    Parsed p;
    p.outcome = Parsed::Done;
    p.consumed = body_at + static_cast<size_t>(n);
    return p;
  }
  if (chunked) {
    if (lowered(req->get_header_value("transfer-encoding")) != "chunked")
      return refused(501, "no transfer coding but chunked is taken");
    // An incomplete body is decoded again from its first chunk on the next call, because the
    // request was reset above; nothing is appended twice.
    size_t pos = body_at;
    for (;;) {
      size_t e = in.find("\r\n", pos);
      if (e == std::string::npos) {
        // A size line may be split between two reads, but 64 bytes without a line end are no size
        // line.
        if (in.size() - pos > 64) return refused(400, "a malformed chunk size");
        return Parsed{};
      }
      std::string size_line = in.substr(pos, e - pos);
      // Anything from a semicolon on is a chunk extension and is dropped: "1a;x=y" leaves "1a",
      // which is 1 * 16 + 10 = 26 bytes.
      size_line = size_line.substr(0, size_line.find(';'));
      // Eight hex digits keep the size within 32 bits, so the sum below cannot overflow.
      if (size_line.empty() || size_line.size() > 8) return refused(400, "a malformed chunk size");
      size_t size = 0;
      for (char c : size_line) {
        int d = hex_digit(c);
        if (d < 0) return refused(400, "a malformed chunk size");
        size = size * 16 + static_cast<size_t>(d);
      }
      pos = e + 2;
      if (size == 0) break;
      // Tested on the announced size, before the chunk's bytes have come.
      if (req->body.size() + size > body_max)
        return refused(413, "a body over " + std::to_string(body_max) + " bytes");
      // The two extra bytes are the line end that must follow the chunk's data.
      if (in.size() < pos + size + 2) {
        if (in.size() > input_bound(limits, in)) return refused(413, "a body's framing is too long");
        return Parsed{};
      }
      if (in.compare(pos + size, 2, "\r\n") != 0) return refused(400, "a chunk without its line end");
      req->body.append(in, pos, size);
      pos += size + 2;
      // Bounds the cost of tiny chunks. A one-byte chunk takes six bytes on the wire (the digit, a
      // line end, the byte, a line end), so a body sent that way reaches this limit at about two
      // thirds of body_max.
      if (pos - body_at > 4 * body_max) return refused(413, "a body's framing is too long");
    }
    // Trailers, up to an empty line: taken and set aside, bounded like the headers.
    for (int n = 0;; ++n) {
      size_t e = in.find("\r\n", pos);
      if (e == std::string::npos) {
        if (in.size() - pos > 1024) return refused(431, "trailers over 1024 bytes");
        return Parsed{};
      }
      if (e == pos) {
        pos += 2;
        break;
      }
      // At most sixteen trailer lines are taken; the seventeenth is refused unless it is the empty
      // line that ends them.
      if (n >= 16 || e - pos > 1024) return refused(431, "too many trailers");
      for (size_t i = pos; i < e; ++i)
        if (!value_char(static_cast<unsigned char>(in[i]))) return refused(400, "a control character in a trailer");
      pos = e + 2;
    }
    Parsed p;
    p.outcome = Parsed::Done;
    p.consumed = pos;
    return p;
  }
  // With neither header there is no body, and what follows the head belongs to the next request.
  Parsed p;
  p.outcome = Parsed::Done;
  p.consumed = body_at;
  return p;
}

// ---- the server --------------------------------------------------------------------------------

namespace {

struct Route {
  std::string method;
  std::regex pattern;
  Handler handler;
};

// Touched by the loop's thread alone, so it needs no lock. While a worker has its request, in may
// already hold the start of the next one. Draining uses writing again, as the time at which the
// draining began.
struct Connection {
  uint64_t id = 0;
  int fd = -1;
  enum State { Reading, Working, Writing, Draining } state = Reading;
  std::string in, out;
  size_t sent = 0;
  bool close_after = false;
  Clock::time_point ready;       // since when it may send its next request
  Clock::time_point first_byte;  // of the request under way
  Clock::time_point writing;     // since when it is being answered
  bool started = false;          // some of a request has come
  bool eof = false;              // the client has sent all it will (it may still read)
};

// Carries the connection's id and not a pointer, because the connection may be closed while the
// request waits or is handled.
struct Job {
  uint64_t id;
  std::unique_ptr<Request> req;
};

struct Done {
  uint64_t id;
  std::string bytes;
  bool close;
};

}  // namespace

// Connections belong to the loop's thread, the two queues are guarded by mu, and stopping and open
// are atomic because other threads use them without that lock or outside it.
struct Server::Impl {
  Limits limits;
  std::vector<Route> routes;
  std::function<HandlerResponse(const Request &, Response &)> pre_routing;
  Handler error_handler;

  int listen_fd = -1, epoll_fd = -1, wake_fd = -1;
  std::atomic<bool> stopping{false};
  std::atomic<size_t> open{0};

  std::unordered_map<uint64_t, Connection> conns;
  std::unordered_map<int, uint64_t> by_fd;
  // Starts at 1: epoll events use 0 for the listening socket and UINT64_MAX for the wake-up, and
  // accept_all takes 0 as no connection found.
  uint64_t next_id = 1;

  std::mutex mu;
  std::condition_variable work_cv;
  std::deque<Job> jobs;
  std::deque<Done> done;
  std::vector<std::thread> workers;

  ~Impl() {
    if (listen_fd >= 0) ::close(listen_fd);
  }

  std::string answer(const Request *req, Response &res, bool head, bool close);
  std::string refusal(int status, const std::string &why);
  void handle(Job &job);
  void worker();
  void accept_all();
  void on_readable(Connection &c);
  void try_parse(Connection &c);
  void start_writing(Connection &c, std::string bytes, bool close);
  void flush(Connection &c);
  void close_conn(uint64_t id);
  void sweep();
  void watch(Connection &c, uint32_t events);
  void loop();
};

// Builds the whole answer as bytes and moves the body out of res. req is null for a refusal, where
// there is no usable request. Ranges are cut here, so a handler just gives the full body with
// status 200.
std::string Server::Impl::answer(const Request *req, Response &res, bool head, bool close) {
  // Every answer: never read as another type than the one it says, never embedded by another site.
  res.set_header("X-Content-Type-Options", "nosniff");
  if (!res.has_header("Cross-Origin-Resource-Policy")) res.set_header("Cross-Origin-Resource-Policy", "same-origin");
  std::string body = std::move(res.body);
  std::string range_header;
  if (req && req->has_range && res.status == 200 && req->method != "POST") {
    const int64_t size = static_cast<int64_t>(body.size());
    int64_t first = req->range_first, last = req->range_last;
    // Of 1000 bytes, the last 200 are 800 to 999. Asking for more than there are starts at 0, and
    // asking for the last 0 gives first = size, which is refused below.
    if (first < 0) {  // the last `last` bytes
      first = std::max<int64_t>(0, size - last);
      last = size - 1;
    } else if (last < 0 || last >= size) {
      // An open end, or one past the body, is cut to the last byte.
      last = size - 1;
    }
    if (first >= size || size == 0) {
      res.status = 416;
      range_header = "bytes */" + std::to_string(size);
      body = "the range lies past the end\n";
      res.set_header("Content-Type", "text/plain; charset=utf-8");
    } else {
      // Both ends are inclusive: 0-99 of 1000 bytes sends 100 bytes with "bytes 0-99/1000".
      res.status = 206;
      range_header = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size);
      body = body.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
    }
  }
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + reason_phrase(res.status) + "\r\n";
  for (const auto &h : res.headers) out += h.first + ": " + h.second + "\r\n";
  if (!range_header.empty()) out += "Content-Range: " + range_header + "\r\n";
  if (req && req->method == "GET") out += "Accept-Ranges: bytes\r\n";
  // Counted after a range is cut, but before HEAD leaves the body out, so HEAD reports the length
  // a GET would send.
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  if (!head) out += body;
  return out;
}

// The connection closes after a refusal, because where the next request would begin in the stream
// is not known.
std::string Server::Impl::refusal(int status, const std::string &why) {
  Response res;
  res.status = status;
  res.set_content(why + "\n", "text/plain; charset=utf-8");
  return answer(nullptr, res, false, true);
}

// Runs on a worker thread. It works on the job's own request and hands the bytes over through
// done, without touching the connections. The pre-routing handler comes first, then the routes,
// then the error handler for a status of 400 or more.
void Server::Impl::handle(Job &job) {
  Request &req = *job.req;
  Response res;
  bool close = !req.keep_alive;
  const bool head = req.method == "HEAD";
  try {
    if (pre_routing && pre_routing(req, res) == HandlerResponse::Handled) {
      if (res.status == -1) res.status = 200;
    } else {
      // HEAD is served by the GET routes; answer leaves the body out.
      const std::string method = head ? "GET" : req.method;
      bool routed = false;
      for (const auto &r : routes) {
        // Routes are tried in the order they were added, and the pattern must fit the whole path.
        // The matches point into req.path, so a handler must not change the path while it uses
        // them.
        if (r.method != method || !std::regex_match(req.path, req.matches, r.pattern)) continue;
        r.handler(req, res);
        routed = true;
        break;
      }
      if (!routed) res.status = 404;
      else if (res.status == -1) res.status = 200;
    }
    if (res.status >= 400 && error_handler) error_handler(req, res);
  } catch (const std::exception &e) {
    // Starts afresh, so headers or a half-made body from the failed handler do not go out.
    res = Response{};
    res.status = 500;
    res.set_content(std::string("the request failed: ") + e.what() + "\n", "text/plain; charset=utf-8");
    close = true;
  }
  // A refused range is a broken bound like the others: the connection closes after it.
  std::string bytes = answer(&req, res, head, close);
  if (res.status == 416) close = true;
  std::lock_guard<std::mutex> lk(mu);
  done.push_back({job.id, std::move(bytes), close});
  // Adding to the eventfd's counter wakes epoll_wait. wake_fd is still open here, since
  // listen_after_bind joins the workers before closing it.
  uint64_t one = 1;
  ssize_t w = ::write(wake_fd, &one, sizeof one);
  (void)w;
}

void Server::Impl::worker() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lk(mu);
      // The condition is tested again at each wake-up, because a wait may return without a
      // notification and another worker may have taken the job.
      work_cv.wait(lk, [&] { return stopping || !jobs.empty(); });
      if (stopping && jobs.empty()) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    // Outside the lock, so a slow handler does not hold up the loop or the other workers.
    handle(job);
  }
}

// Replaces the events asked for. With 0 epoll still reports hang-ups and errors, which is how a
// client that vanishes during Working is noticed.
void Server::Impl::watch(Connection &c, uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = c.id;
  epoll_ctl(epoll_fd, EPOLL_CTL_MOD, c.fd, &ev);
}

// Does nothing for an id already gone. It destroys the Connection, so a reference to it is dead
// afterwards; callers must return or leave it alone. flush, start_writing, try_parse and
// on_readable can end here too.
void Server::Impl::close_conn(uint64_t id) {
  auto it = conns.find(id);
  if (it == conns.end()) return;
  epoll_ctl(epoll_fd, EPOLL_CTL_DEL, it->second.fd, nullptr);
  ::close(it->second.fd);
  conns.erase(it);
  open = conns.size();
}

void Server::Impl::accept_all() {
  // Takes what is waiting until accept fails, because one event can stand for several clients.
  for (;;) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN, or out of descriptors: the rest wait in the backlog
    if (conns.size() >= limits.connections) {
      // Full: the connection that has waited longest without a whole request makes room.
      uint64_t oldest = 0;
      Clock::time_point when = Clock::time_point::max();
      for (const auto &[id, c] : conns) {
        // Only connections still being read can be pushed out; one whose request is being handled
        // or answered keeps its place.
        if (c.state != Connection::Reading) continue;
        Clock::time_point t = c.started ? c.first_byte : c.ready;
        if (t < when) when = t, oldest = id;
      }
      // No connection can make room, so the new one is closed at once.
      if (!oldest) {
        ::close(fd);
        continue;
      }
      close_conn(oldest);
    }
    int yes = 1;
    // Sends small answers at once and does not wait to fill a packet.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Connection c;
    c.id = next_id++;
    c.fd = fd;
    c.ready = Clock::now();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.u64 = c.id;
    if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) {
      ::close(fd);
      continue;
    }
    conns.emplace(c.id, std::move(c));
    open = conns.size();
  }
}

// Tries to send straight away and turns to epoll only when the socket takes no more. The
// connection may be gone when this returns.
void Server::Impl::start_writing(Connection &c, std::string bytes, bool close) {
  c.state = Connection::Writing;
  c.out = std::move(bytes);
  c.sent = 0;
  c.close_after = close;
  c.writing = Clock::now();
  flush(c);
}

void Server::Impl::flush(Connection &c) {
  while (c.sent < c.out.size()) {
    // With MSG_NOSIGNAL a send to a closed connection fails with an error; without it SIGPIPE
    // would by default end the process.
    ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n > 0) {
      c.sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // c.sent remembers the position, and the loop calls flush again once the socket takes more.
      watch(c, EPOLLOUT);
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    return close_conn(c.id);
  }
  if (c.close_after) {
    // The answer is out; what the client still sends is read and dropped for a moment before
    // closing, or closing on unread bytes would reset the connection and lose the answer.
    ::shutdown(c.fd, SHUT_WR);
    if (c.eof) return close_conn(c.id);
    c.state = Connection::Draining;
    c.in.clear();
    c.in.shrink_to_fit();
    // Restarts the clock for the draining, which sweep ends after a second.
    c.writing = Clock::now();
    return watch(c, EPOLLIN | EPOLLRDHUP);
  }
  c.out.clear();
  c.out.shrink_to_fit();
  c.state = Connection::Reading;
  // Bytes left from a pipelined request count as one already begun, so it falls under request_time
  // and not idle_time.
  c.started = !c.in.empty();
  c.ready = c.first_byte = Clock::now();
  if (c.eof && c.in.empty()) return close_conn(c.id);
  // After the client's end the socket would stay readable and wake the loop without pause, so
  // reading is not asked for again.
  if (!c.eof) watch(c, EPOLLIN | EPOLLRDHUP);
  // The next request may be here already (pipelined).
  if (!c.in.empty()) try_parse(c);
}

// Acts on what is buffered: it waits for more, refuses, or hands one request to the workers. Only
// one request of a connection is handled at a time, which keeps the answers in order.
void Server::Impl::try_parse(Connection &c) {
  auto req = std::make_unique<Request>();
  Parsed p = parse_request(c.in, limits, req.get());
  if (p.outcome == Parsed::Incomplete) {
    // on_readable stops reading at this bound, so a request still incomplete here could never be
    // completed.
    if (c.in.size() >= input_bound(limits, c.in)) start_writing(c, refusal(413, "the request is too long"), true);
    else if (c.eof) close_conn(c.id);  // hung up halfway: nobody to answer
    return;
  }
  if (p.outcome == Parsed::Refused) return start_writing(c, refusal(p.status, p.why), true);
  // Removes this request alone; what remains is the next one's start and is parsed after the
  // answer.
  c.in.erase(0, p.consumed);
  c.state = Connection::Working;
  // Nothing more is read until it is answered; a client that hangs up meanwhile shows as a
  // hang-up (always reported), a half-close not at all: it may still read its answer.
  watch(c, 0);
  {
    // The lock ends before the notification, so the woken worker need not wait for it.
    std::lock_guard<std::mutex> lk(mu);
    jobs.push_back({c.id, std::move(req)});
  }
  work_cv.notify_one();
}

void Server::Impl::on_readable(Connection &c) {
  char buf[16384];
  for (;;) {
    // Worked out anew each round, because the first bytes to arrive can raise the body's bound.
    const size_t bound = input_bound(limits, c.in);
    if (c.in.size() >= bound) break;
    ssize_t n = ::recv(c.fd, buf, std::min(sizeof buf, bound - c.in.size()), 0);
    if (n > 0) {
      // Set by the request's first byte and not renewed by later ones, so a request sent in drips
      // still runs out of time.
      if (!c.started) {
        c.started = true;
        c.first_byte = Clock::now();
      }
      c.in.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return close_conn(c.id);  // broken: nothing to answer
    // Closed for sending: what came before may still be a whole request to answer.
    c.eof = true;
    // A socket at its end stays readable, and epoll would report it again and again.
    watch(c, 0);
    break;
  }
  if (c.in.empty() && c.eof) return close_conn(c.id);
  try_parse(c);
}

void Server::Impl::sweep() {
  const Clock::time_point now = Clock::now();
  // Ids are collected first, since closing erases from the map being walked. Slow requests get a
  // 408, while idle and stuck connections are closed without a word. A connection in Working has
  // no time limit here.
  std::vector<uint64_t> idle, slow, stuck;
  for (auto &[id, c] : conns) {
    if (c.state == Connection::Reading) {
      if (c.started && now - c.first_byte > limits.request_time) slow.push_back(id);
      else if (!c.started && now - c.ready > limits.idle_time) idle.push_back(id);
    } else if (c.state == Connection::Writing && now - c.writing > limits.write_time) {
      stuck.push_back(id);
    } else if (c.state == Connection::Draining && now - c.writing > std::chrono::seconds(1)) {
      stuck.push_back(id);
    }
  }
  for (uint64_t id : idle) close_conn(id);
  for (uint64_t id : stuck) close_conn(id);
  for (uint64_t id : slow) {
    auto it = conns.find(id);
    if (it != conns.end())
      start_writing(it->second, refusal(408, "the request took over " + std::to_string(limits.request_time.count()) +
                                                 " ms to arrive"),
                    true);
  }
}

void Server::Impl::loop() {
  epoll_event events[256];
  Clock::time_point last_sweep = Clock::now();
  while (!stopping) {
    // The 100 ms timeout lets a quiet loop still run sweep and notice stopping, which stop sets
    // without waking epoll.
    int n = epoll_wait(epoll_fd, events, 256, 100);
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[i].data.u64;
      if (id == 0) {
        accept_all();
        continue;
      }
      if (id == UINT64_MAX) {
        // Reading resets the counter to zero. Several answers may share one wake-up, so the whole
        // done queue is taken below.
        uint64_t count;
        ssize_t r = ::read(wake_fd, &count, sizeof count);
        (void)r;
        std::deque<Done> finished;
        {
          std::lock_guard<std::mutex> lk(mu);
          // A swap holds the lock for a moment only; the sending happens without it.
          finished.swap(done);
        }
        for (auto &d : finished) {
          auto it = conns.find(d.id);
          // An answer whose connection has closed meanwhile is dropped.
          if (it != conns.end()) start_writing(it->second, std::move(d.bytes), d.close);
        }
        continue;
      }
      // An earlier event of the same batch may have closed this connection, so it is looked up by
      // id.
      auto it = conns.find(id);
      if (it == conns.end()) continue;
      Connection &c = it->second;
      const uint32_t ev = events[i].events;
      if (c.state == Connection::Draining) {
        // A little at a time, so that one client's flood does not hold up the others.
        char sink[16384];
        ssize_t got = -1;
        errno = EAGAIN;
        // At most 8 * 16384 = 131072 bytes an event; if more is waiting, epoll reports the socket
        // again on the next round.
        for (int k = 0; k < 8 && (got = ::recv(c.fd, sink, sizeof sink, 0)) > 0; ++k) {
        }
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) close_conn(id);
      } else if (c.state == Connection::Reading && (ev & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
        on_readable(c);
      } else if (c.state == Connection::Writing && (ev & EPOLLOUT)) {
        flush(c);
      } else if (ev & (EPOLLHUP | EPOLLERR)) {
        // Gone while its request was being handled or answered.
        close_conn(id);
      }
    }
    if (Clock::now() - last_sweep >= std::chrono::milliseconds(100)) {
      sweep();
      last_sweep = Clock::now();
    }
  }
}

Server::Server() : impl_(std::make_unique<Impl>()) {}

// stop raises the flag but does not wait, so listen_after_bind must have returned before the
// server is destroyed.
Server::~Server() {
  stop();
}

void Server::set_limits(const Limits &limits) { impl_->limits = limits; }

// The pattern is compiled once, here, and std::regex throws on a malformed one.
void Server::Get(const std::string &pattern, Handler handler) {
  impl_->routes.push_back({"GET", std::regex(pattern), std::move(handler)});
}

void Server::Post(const std::string &pattern, Handler handler) {
  impl_->routes.push_back({"POST", std::regex(pattern), std::move(handler)});
}

void Server::set_pre_routing_handler(std::function<HandlerResponse(const Request &, Response &)> handler) {
  impl_->pre_routing = std::move(handler);
}

void Server::set_error_handler(Handler handler) { impl_->error_handler = std::move(handler); }

// Returns the port in use, or -1 on failure. The socket listens from here on, so early clients
// wait in the backlog until listen_after_bind accepts them.
int Server::bind(const std::string &host, int port) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return -1;
  int fd = -1;
  // Tries the addresses the host name gives, in order, and stops at the first that can listen.
  for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server bind the same port and take
    // half the page's requests, so a port in use is refused.
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  // Read back from the socket, because with port 0 the system picks a free one.
  int bound = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port
                                                : reinterpret_cast<sockaddr_in *>(&addr)->sin_port);
  // A second successful bind replaces the first; a failed one leaves the earlier socket in place.
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
  impl_->listen_fd = fd;
  return bound;
}

// Blocks the calling thread, which becomes the loop, until stop is called. It returns false
// without a bound socket or after stop; stopping is not reset, so a stopped server cannot be run
// again.
bool Server::listen_after_bind() {
  Impl &m = *impl_;
  if (m.listen_fd < 0 || m.stopping) return false;
  m.epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  m.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = 0;
  epoll_ctl(m.epoll_fd, EPOLL_CTL_ADD, m.listen_fd, &ev);
  ev.data.u64 = UINT64_MAX;
  epoll_ctl(m.epoll_fd, EPOLL_CTL_ADD, m.wake_fd, &ev);
  // At least one worker, even when the limit says 0, or no request would be answered.
  for (int i = 0; i < std::max(1, m.limits.workers); ++i) m.workers.emplace_back([&m] { m.worker(); });
  m.loop();
  {
    std::lock_guard<std::mutex> lk(m.mu);
    // Requests not yet begun are dropped, so each worker finishes the one it has and leaves.
    m.jobs.clear();
  }
  m.work_cv.notify_all();
  // Joined before wake_fd is closed, because a worker still writes to it at the end of its
  // request.
  for (auto &t : m.workers) t.join();
  m.workers.clear();
  // The ids are copied first, since close_conn erases from the map.
  std::vector<uint64_t> ids;
  for (const auto &[id, c] : m.conns) ids.push_back(id);
  for (uint64_t id : ids) m.close_conn(id);
  ::close(m.wake_fd);
  ::close(m.epoll_fd);
  m.wake_fd = m.epoll_fd = -1;
  return true;
}

void Server::stop() {
  Impl &m = *impl_;
  {
    // Set under the lock, so a worker cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard<std::mutex> lk(m.mu);
    m.stopping = true;
  }
  m.work_cv.notify_all();
}

// Reads an atomic copy of the count, so another thread may ask while the loop runs.
size_t Server::open_connections() const { return impl_->open; }

}  // namespace live::http
