// The tarvox command's subcommands, one file each; main.cpp only picks one by its name.
#pragma once

#include "app/options.h"

#ifdef TARVOX_WEB
#include <memory>
#include <string>
#include <vector>

namespace live {
class Replay;
}
#endif

#ifdef TARVOX_LOGBOOK
#include <memory>

namespace live {
class Logbook;
}
#endif

namespace app {

int fly(const Args &a);
int snapshot(const Args &a);
int bench(const Args &a);
int labels(const Args &a);
int chaos(const Args &a);
int serve(const Args &a);
int logbook(const Args &a);
int replay_fly(const Args &a);
int help(const Args &a);

#ifdef TARVOX_LOGBOOK
// The logbook a flight is kept in, opened to write (fly --log, serve --log).
std::unique_ptr<live::Logbook> open_logbook_to_write(const Args &a);
#endif

#ifdef TARVOX_WEB
// A flight kept, flown again by `tarvox replay-fly WHAT...` in a process of its own on the
// same host options, and read back. Throws live::ReplayError saying why it cannot be replayed.
std::shared_ptr<live::Replay> replay_in_child(const Args &a, const std::vector<std::string> &what);
#endif

}  // namespace app
