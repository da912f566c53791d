// The cockpit server's request reader on any bytes, whole or cut anywhere: it never reads past
// what it was given, what it takes as a request stays within the bounds, and a request it took
// is taken the same from a longer input (the next pipelined request does not change it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "live/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string in(reinterpret_cast<const char *>(data), size);
  live::http::Limits limits;
  limits.header_bytes = 512;
  limits.header_count = 8;
  limits.body_bytes = 256;
  live::http::Request req;
  live::http::Parsed p = live::http::parse_request(in, limits, &req);
  if (p.outcome == live::http::Parsed::Refused && (p.status < 400 || p.status > 505 || p.why.empty())) abort();
  if (p.outcome != live::http::Parsed::Done) return 0;
  if (p.consumed == 0 || p.consumed > in.size()) abort();
  if (req.body.size() > limits.body_bytes || req.headers.size() > limits.header_count) abort();
  if (req.path.empty() || req.path[0] != '/' || req.path.find('\0') != std::string::npos) abort();
  live::http::Request again;
  live::http::Parsed q = live::http::parse_request(in.substr(0, p.consumed) + "GET / HTTP/1.1\r\n", limits, &again);
  if (q.outcome != live::http::Parsed::Done || q.consumed != p.consumed || again.body != req.body ||
      again.path != req.path)
    abort();
  return 0;
}
