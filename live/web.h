// The live flight behind a local web page: one page, its script and style, the panels as
// pictures, the voice pack's files, and a small API the page polls and posts its input to.
// It answers only requests addressed to itself (Host, and Origin when sent), so another site
// open in the same browser cannot drive it or read it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "live/live.h"
#include "live/replay.h"

namespace live {

struct WebOptions {
  std::string listen = "127.0.0.1";  // the address to listen on
  int port = 8747;                    // 0: any free port
  std::vector<std::string> names;     // more host names the page may be reached by
  int threads = 64;                   // requests handled at once; waiting polls take three in four at most
  std::string logbook;                // the logbook the page lists at /logbook ("" for none)
  // Flies a kept flight again for its replay at /replay?flight=N: the logbook's flight N, or
  // 0 for the journal file given to `tarvox serve --replay`. Throws (a ReplayError, a
  // LogbookError) saying why it cannot be replayed; nullptr for no such flight. Empty: no
  // replays.
  std::function<std::shared_ptr<Replay>(int64_t flight)> replay;
};

class WebServer {
 public:
  WebServer(LiveFlight &live, WebOptions options);
  ~WebServer();
  // Binds the socket; returns the port, or throws std::runtime_error saying why it could not.
  int bind();
  // Serves until stop() (from another thread or a signal handler's thread).
  void serve();
  void stop();
  // "http://127.0.0.1:8747/" for the bound port.
  std::string url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The page's own files, compiled in from live/page/: "/" (index.html), "/app.js" and the others
// by name. nullptr for any other path.
struct PageFile {
  const char *type;
  const std::string *body;
};
const PageFile *page_file(const std::string &path);

// Whether a request's Host header (and its Origin header, when it has one) name this server:
// `allowed` holds "name:port" forms. Exposed for the tests of the rule itself.
bool same_site(const std::string &host, const std::string &origin, bool has_origin,
               const std::vector<std::string> &allowed);

// The file under `root` that a voice URL's path (after "/voice/") names, or "" when it names
// none: an empty or absolute path, a "." or ".." part, a backslash or NUL, anything that leads
// outside `root` (symbolic links too), or no regular file.
std::string voice_file(const std::string &root, const std::string &rel);

}  // namespace live
