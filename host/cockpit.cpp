/*
 * Turns clicks and keystrokes seen in the journal, and thrust and elevator key events, into switch
 * states, engine starts and token changes. The journal watcher only queues what it recognises;
 * cycle() then works the queued clicks, the queued letters, due engine starts and the pitch, in
 * that order. Key events skip the queue and act at once. All of it shares one Cockpit object,
 * which the hooks and the returned engine query keep alive together.
 */
#include "host/cockpit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/windows.h"

namespace host {
namespace {

constexpr uint32_t kTokPitch = 78, kTokThrustLever = 128, kTokEpr = 630, kTokN1 = 643;
constexpr uint32_t kThrustUp = 0x10040, kElevator = 0x100E2, kElevatorAxis = 0x1009E,
                   kLightsOn = 0x100D7;
constexpr int64_t kTab = 0x09, kCtrl = 0x11;
constexpr double kLeverFull = 16384;

enum class Act { StartSwitch, FuelRun, PackOff, PackOn, ApuOff, ApuBleedOff, AntiIce, GearOff };

// A switch of an aircraft panel: where a click lands on it, in the panel's design pixels.
struct Switch {
  // Must equal the panel window's title exactly, since switch_at() uses it to tell apart switches
  // with the same coordinates on different panels.
  const char *window;
  double x, y, design_w, design_h;
  bool right;  // the button that works it
  Act act;
  int engine;  // 1 to 4, or the pack 1 to 3; 0 for none
};

// A pack has two rows at the same spot, one for each button, and the button decides between off
// and on. The engine number indexes the state arrays directly, so it has to stay within their
// sizes.
constexpr Switch kSwitches[] = {
    {"Overhead", 523, 623, 1600, 1200, false, Act::StartSwitch, 1},
    {"Overhead", 619, 623, 1600, 1200, false, Act::StartSwitch, 2},
    {"Overhead", 712, 623, 1600, 1200, false, Act::StartSwitch, 3},
    {"Overhead", 806, 623, 1600, 1200, false, Act::StartSwitch, 4},
    {"Overhead", 365, 490, 1600, 1200, false, Act::ApuOff, 0},
    {"Tarvox Throttles", 217, 392, 560, 432, false, Act::FuelRun, 1},
    {"Tarvox Throttles", 273, 392, 560, 432, false, Act::FuelRun, 2},
    {"Tarvox Throttles", 334, 392, 560, 432, false, Act::FuelRun, 3},
    {"Tarvox Throttles", 392, 392, 560, 432, false, Act::FuelRun, 4},
    {"Tarvox Overhead", 1177, 934, 1600, 1200, false, Act::PackOff, 1},
    {"Tarvox Overhead", 1333, 934, 1600, 1200, false, Act::PackOff, 2},
    {"Tarvox Overhead", 1490, 934, 1600, 1200, false, Act::PackOff, 3},
    {"Tarvox Overhead", 1177, 934, 1600, 1200, true, Act::PackOn, 1},
    {"Tarvox Overhead", 1333, 934, 1600, 1200, true, Act::PackOn, 2},
    {"Tarvox Overhead", 1490, 934, 1600, 1200, true, Act::PackOn, 3},
    {"Tarvox Overhead", 1515, 734, 1600, 1200, false, Act::ApuBleedOff, 0},
    {"Tarvox Overhead", 555, 1032, 1600, 1200, false, Act::AntiIce, 1},
    {"Tarvox Overhead", 613, 1008, 1600, 1200, false, Act::AntiIce, 2},
    {"Tarvox Overhead", 664, 1008, 1600, 1200, false, Act::AntiIce, 3},
    {"Tarvox Overhead", 722, 1032, 1600, 1200, false, Act::AntiIce, 4},
    {"Tarvox Gear Panel", 14, 65, 57, 115, false, Act::GearOff, 0},
};
// A click within this many design pixels of a switch works it.
constexpr double kReach = 12;

struct Keystroke {
  char letter;
  const char *note;
};
constexpr Keystroke kKeystrokes[] = {
    {'D', "autopilot ENGAGED"},     {'G', "heading select"},   {'I', "thrust reference"},
    {'E', "EICAS recall"},          {'F', "EICAS cancel"},     {'H', "transponder TA/RA"},
};

struct Cockpit {
  Host *host;
  CockpitSettings settings;
  // Slot 0 is unused, so engine numbers 1 to 4 index without an offset. The pack array below works
  // the same way for 1 to 3.
  bool start_switch[5] = {};
  bool fuel[5] = {};
  // -1 means no start is pending. It goes back to -1 once the engine runs.
  int64_t running_at[5] = {-1, -1, -1, -1, -1};  // the tick the engine runs from
  bool running[5] = {};
  bool pack[4] = {false, true, true, true};
  bool anti_ice[5] = {};
  double elevator = 0;
  std::vector<int64_t> held;   // keys down, in order
  // The pointers lead into the constant switch table, so they stay valid until the next cycle
  // however long that takes.
  std::vector<const Switch *> clicked;  // since the last cycle
  std::vector<char> typed;

  void note(const std::string &text) {
    host->journal().add({host->tick(), Kind::Note, "aircraft", "aircraft", text});
  }
  bool any_running() const {
    return std::any_of(running + 1, running + 5, [](bool r) { return r; });
  }

  // The journal shows what the panels received; acting on it waits for the next cycle.
  void watch(const Entry &e) {
    // Code 0x0204 is matched against the right-button rows and 0x0201 against the left-button
    // ones. A click that hits no switch is dropped here.
    if (e.kind == Kind::Post && (e.a == 0x0201 || e.a == 0x0204)) {
      if (const Switch *s = switch_at(e.name, static_cast<uint32_t>(e.c), e.a == 0x0204))
        clicked.push_back(s);
    } else if (e.kind == Kind::Keystroke) {
      if (e.b == 0) {
        // The letter counts only when exactly Tab and then Ctrl are down, in that order. It is
        // tested before being added to the held keys, and a second letter pressed before the first
        // is let go finds three keys held and is ignored.
        if (e.a >= 'A' && e.a <= 'Z' && held.size() == 2 && held[0] == kTab && held[1] == kCtrl)
          typed.push_back(static_cast<char>(e.a));
        held.push_back(e.a);
      } else {
        // Takes out every entry of the key, so a key reported down several times is cleared by one
        // release.
        held.erase(std::remove(held.begin(), held.end(), e.a), held.end());
      }
    }
  }
  // Finds the first table row for this window and button within reach of the click, or null. An
  // unknown window, or one without a size, gives null before the scaling below would divide by
  // zero.
  const Switch *switch_at(const std::string &title, uint32_t lparam, bool right) {
    PanelWindow *w = host->windows().by_title(title);
    if (!w || w->rect.width() <= 0 || w->rect.height() <= 0) return nullptr;
    // The low 16 bits carry x and the high 16 bits y, in pixels of the window as it is now sized.
    const double x = (lparam & 0xFFFF), y = (lparam >> 16);
    for (const Switch &s : kSwitches) {
      if (title != s.window || right != s.right) continue;
      // Scales the click to design pixels. In a window 800 wide, x = 262 becomes 262 * 1600 / 800
      // = 524, one pixel from the switch at 523 and so within reach.
      const double dx = x * s.design_w / w->rect.width() - s.x;
      const double dy = y * s.design_h / w->rect.height() - s.y;
      if (std::abs(dx) <= kReach && std::abs(dy) <= kReach) return &s;
    }
    return nullptr;
  }

  void work(const Switch &s) {
    const std::string n = std::to_string(s.engine);
    switch (s.act) {
      case Act::StartSwitch:
        start_switch[s.engine] = true;
        note("engine " + n + " start switch PULLED");
        break;
      case Act::FuelRun:
        fuel[s.engine] = true;
        note("engine " + n + " fuel control RUN");
        break;
      case Act::PackOff:
        // Compared before the state changes, so switching off a pack that is already off leaves no
        // note.
        if (pack[s.engine]) note("pack " + n + " OFF");
        pack[s.engine] = false;
        break;
      case Act::PackOn:
        if (!pack[s.engine]) note("pack " + n + " ON");
        pack[s.engine] = true;
        break;
      case Act::ApuOff: note("APU OFF"); break;
      case Act::ApuBleedOff: note("APU bleed OFF"); break;
      case Act::AntiIce:
        // Each click toggles, unlike the start and fuel switches, which only ever go on.
        anti_ice[s.engine] = !anti_ice[s.engine];
        note("engine " + n + " anti-ice " + (anti_ice[s.engine] ? "ON" : "OFF"));
        break;
      case Act::GearOff: note("gear lever OFF"); break;
    }
    if (s.act == Act::StartSwitch || s.act == Act::FuelRun) {
      // Start switch and fuel may come in either order; whichever completes the pair sets the
      // start time. The last two tests keep a further click from postponing a pending start or
      // restarting a running engine.
      if (start_switch[s.engine] && fuel[s.engine] && running_at[s.engine] < 0 &&
          !running[s.engine])
        running_at[s.engine] =
            host->tick() + static_cast<int64_t>(settings.start_seconds * kTicksPerSecond);
    }
  }

  void type(char letter) {
    for (const Keystroke &k : kKeystrokes) {
      if (k.letter != letter) continue;
      note(k.note);
      if (letter == 'I') thrust_reference();
    }
  }

  void thrust_reference() {
    const int seconds = 3;
    // With `takeoffpower` at 95 the N1 ramps to 95.5. When `epr` is 1, a power of 45 ramps the EPR
    // to 1.45 instead.
    const int32_t power = host->crew("takeoffpower");
    if (host->crew("epr") == 1) {
      host->ramp_token(kTokEpr, 1.0 + power / 100.0, seconds * kTicksPerSecond);
    } else {
      host->ramp_token(kTokN1, power + 0.5, seconds * kTicksPerSecond);
    }
  }

  void n1_from_levers() {
    // Levers at 8192 are half way, so with the default settings N1 becomes 22 + 0.5 * (104 - 22) =
    // 63. Writing it through model_token() also ends a thrust reference ramp still under way on
    // N1.
    const double lever = host->token(kTokThrustLever) / kLeverFull;
    host->model_token(kTokN1, settings.idle_n1 + lever * (settings.max_n1 - settings.idle_n1));
  }

  void key(uint32_t id, int32_t value) {
    switch (id) {
      case kThrustUp:
        // Sent every cycle while the levers go up: moved without a line of their own.
        host->model_token(kTokThrustLever,
                          std::min(kLeverFull, host->token(kTokThrustLever) + settings.lever_step));
        // Without a running engine the levers move but N1 stays where it is.
        if (any_running()) n1_from_levers();
        break;
      case kElevator:
      case kElevatorAxis:
        // The clamped value is kept until the next elevator event, so the pitch goes on moving
        // until a value of 0 arrives. The note shows the value as sent.
        elevator = std::clamp(static_cast<double>(value), -16383.0, 16383.0);
        note("elevator " + std::to_string(value));
        break;
      case kLightsOn: note("lights ON"); break;
      default: break;
    }
  }

  void cycle() {
    for (const Switch *s : clicked) work(*s);
    clicked.clear();
    for (char c : typed) type(c);
    typed.clear();
    for (int e = 1; e <= 4; ++e) {
      // Checked after the clicks of this cycle, so a start delay of zero has its engine running in
      // the same cycle.
      if (running_at[e] >= 0 && host->tick() >= running_at[e]) {
        running_at[e] = -1;
        running[e] = true;
        note("engine " + std::to_string(e) + " running");
        // N1 is raised to idle but never lowered, so a later engine start does not pull down
        // thrust already set.
        if (host->token(kTokN1) < settings.idle_n1) host->set_token(kTokN1, settings.idle_n1);
      }
    }
    if (elevator != 0) {
      // At elevator 10000 the pitch moves by pitch_rate degrees a second, spread evenly over the
      // cycles of that second.
      const double step = elevator / 10000.0 * settings.pitch_rate / kTicksPerSecond;
      host->model_token(kTokPitch, host->token(kTokPitch) + step);
    }
  }
};

}  // namespace

EngineRunning attach_cockpit(Host &host, CockpitSettings settings) {
  auto c = std::make_shared<Cockpit>();
  c->host = &host;
  c->settings = settings;
  host.journal().subscribe([c](const Entry &e) { c->watch(e); });
  host.on_key_event([c](Host &, uint32_t id, int32_t value) { c->key(id, value); });
  host.on_cycle([c](Host &) { c->cycle(); });
  // The range test comes first because slot 0 and numbers above 4 are not engines; those answer
  // false.
  return [c](int engine) { return engine >= 1 && engine <= 4 && c->running[engine]; };
}

}  // namespace host
