// The cockpit's HTTP server: small, strict and bounded, for one machine's browser and whatever
// else runs on that machine.
//
// One thread reads and writes every connection (epoll, non-blocking sockets), so a connection
// costs a few kilobytes and no thread however slowly it sends; a request is handed to a worker
// only once it has arrived whole. Every request is bounded: its request line and headers
// (bytes and count), its body whatever its framing (Content-Length or chunked), the total time
// from its first byte to its last (slow bytes do not extend it), one byte range at most. A
// request that breaks a bound or the grammar gets its 4xx with the reason, and the connection
// closes. When the connections reach their limit, a new one takes the place of the one that
// has waited longest without finishing a request, so that idle or slow clients cannot shut a
// page out.
//
// The routing names follow the common C++ servers': Get/Post with a regular expression over the
// decoded path (req.matches), a pre-routing handler, an error handler for answers from 400 up.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace live::http {

struct Limits {
  size_t header_bytes = 8192;   // the request line and the headers together
  size_t header_count = 64;
  size_t body_bytes = 4096;     // the body as decoded, whatever its framing
  // One path whose POSTs may carry a larger body (the captain's speech); empty: none.
  std::string large_body_path;
  size_t large_body_bytes = 0;
  size_t connections = 1000;    // open at once
  std::chrono::milliseconds request_time{5000};  // from a request's first byte to its last
  std::chrono::milliseconds idle_time{5000};     // a connection with no request under way
  std::chrono::milliseconds write_time{10000};   // for the client to take an answer
  int workers = 16;             // requests handled at once
};

struct Request {
  std::string method, target, path, version, body;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
  std::multimap<std::string, std::string> params;            // the query, decoded
  std::smatch matches;                                       // the route's groups over `path`
  // Range: bytes=first-last (last -1: to the end); first -1: the last `last` bytes.
  bool has_range = false;
  int64_t range_first = 0, range_last = -1;
  bool keep_alive = true;

  bool has_header(const std::string &name) const;
  std::string get_header_value(const std::string &name) const;
  bool has_param(const std::string &name) const;
  std::string get_param_value(const std::string &name) const;
};

struct Response {
  int status = -1;  // -1 until set: 200 when a route answers, 404 when none does
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  void set_header(const std::string &name, const std::string &value);
  bool has_header(const std::string &name) const;
  void set_content(const std::string &body, const std::string &type);
};

using Handler = std::function<void(const Request &, Response &)>;

// What reading a request from the start of `in` came to.
struct Parsed {
  enum Outcome { Incomplete, Done, Refused } outcome = Incomplete;
  size_t consumed = 0;   // Done: the request's bytes, for the next one (pipelining)
  int status = 0;        // Refused: 400, 413, 416, 431, 501, 505
  std::string why;       // Refused: the reason, for the answer's body
};
// The strict grammar and the bounds, without a socket: exposed for the fuzzer and the tests.
Parsed parse_request(const std::string &in, const Limits &limits, Request *req);
// The longest a connection's unread input may grow: a whole request at its bounds (the larger
// ones once `in` starts with a POST to the large body's path).
size_t input_bound(const Limits &limits, const std::string &in = "");

class Server {
 public:
  enum class HandlerResponse { Handled, Unhandled };
  Server();
  ~Server();

  void set_limits(const Limits &limits);  // before bind
  void Get(const std::string &pattern, Handler handler);
  void Post(const std::string &pattern, Handler handler);
  // Before routing: Handled answers with what it set in the response.
  void set_pre_routing_handler(std::function<HandlerResponse(const Request &, Response &)> handler);
  // For every answer of 400 and up that a route or the routing gave, before it is sent.
  void set_error_handler(Handler handler);

  // Listens on the address and port (0: any free port); returns the port, or -1.
  int bind(const std::string &host, int port);
  bool bind_to_port(const std::string &host, int port) { return bind(host, port) == port; }
  int bind_to_any_port(const std::string &host) { return bind(host, 0); }
  // Serves until stop().
  bool listen_after_bind();
  void stop();

  // What the server holds now, for the benchmark and the tests.
  size_t open_connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace live::http
