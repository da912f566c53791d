// Timed work that outlives its phase, through the real deckbar.gau: each timed action the bar's
// flows can leave running is triggered, its phase (or stage) is changed under it before it
// ends, and it must run to its end on the very ticks it would have had the phase gone on.
// Each row isolates one action: nothing else of its flow is running when the phase changes,
// so a flow that wrongly takes itself to be at rest would hold the action still.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/deckbar_bar.h"
#include "tests/support/transcript.h"

namespace deckbar_test {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kOnGround = 60, kAirspeed = 61, kAltitude = 74, kParkingBrake = 323,
                   kFlapHandle = 328, kVerticalSpeed = 556, kHeightM = 614, kTrim = 783,
                   kCallSwitch = 881;

class TimedWork : public Bar {
 public:
  void TestBody() override {}

  void settings(const std::vector<std::pair<const char *, int32_t>> &values) {
    for (const auto &[name, value] : values) set(name, value);
  }
  void token(uint32_t id, double v) { host().set_token(id, v); }
  void run(int ticks) { host().run(ticks); }
  void dial_to(double value, int ticks) { dial(value, ticks); }
  void phase(int spot) { start_phase(spot); }
  void crew_value(const char *name, int32_t value) { set(name, value); }
  void fresh() {
    TearDown();
    SetUp();
  }
  int64_t mark() { return host().tick() + 1; }
  // The bar's lines from `from` on, without the dial winding back (a phase's own end).
  Lines since(int64_t from) {
    Lines out;
    for (auto &l : testing_support::transcript(host().journal(), "deckbar", from))
      if (l.find("0x10312") == std::string::npos) out.push_back(l);
    return out;
  }
};

using Step = std::function<void(TimedWork &)>;

// The flows' starting points.
void engine_start(TimedWork &w) {
  w.settings({{"autostart", 1}, {"apustart", 0}, {"nai", 1}, {"toflap", 0}, {"region", 0},
              {"groundside", 0}});
  w.phase(kES);
}
void takeoff(TimedWork &w) {
  w.settings({{"topacks", 0}, {"toflap", 0}, {"fotakeoff", 0}, {"epr", 0},
              {"takeoffpower", 100}, {"tp", 5}, {"v1", 146}, {"vr", 150}, {"v2", 158},
              {"rwy", 27}, {"rwypos", 3}, {"fohdgsel", 1}, {"transalt", 18000},
              {"cruisealt", 350}});
  w.token(kOnGround, 1);
  w.token(kAltitude, 600);
  w.phase(kTAT);
}
// Airborne after the clearance, without the positive climb call (the height is under it).
void climbing_out(TimedWork &w) {
  takeoff(w);
  w.dial_to(10, 200);
  w.dial_to(20, 40);
  w.token(kOnGround, 0);
  w.token(kAltitude, 1500);
  w.token(kHeightM, 10);
  w.token(kFlapHandle, 5000);  // flaps not yet up: no clean-up
}
void missed_approach(TimedWork &w) {
  takeoff(w);
  w.token(kOnGround, 0);
  w.token(kHeightM, 300);
  w.token(kAltitude, 800);
  w.token(kFlapHandle, 10922.6667);
  w.dial_to(0, 1);
  w.token(kVerticalSpeed, 2.5);
  w.crew_value("checklist", 77);
}
void approach(TimedWork &w) {
  w.crew_value("mode", 4000);
  w.settings({{"landingflap", 0}, {"tdze", 100}, {"da", -1000}});
  w.token(kAltitude, 30000);
  w.token(kHeightM, 9000);
  w.run(1);
  w.phase(kLDG);
}
void landing_roll(TimedWork &w) {
  w.crew_value("mode", 4000);
  w.settings({{"da", -1000}, {"fapa", 0}});
  w.token(kAltitude, 30000);
  w.token(kHeightM, 9000);
  w.token(kTrim, 0.0555);  // in the band: the trim setter has nothing to do
  w.run(1);
  w.phase(kLDG);
  w.token(kAltitude, 0);
  w.token(kHeightM, 0);
  w.token(kOnGround, 1);
  w.token(kAirspeed, 140);
  w.run(1);
}
void descent(TimedWork &w) {
  w.crew_value("mode", 4000);
  w.settings({{"transalt", 5000}, {"translevel", 6000}, {"cruisealt", 350}, {"tdze", 0},
              {"apptype", 3}});
  w.token(kOnGround, 0);
  w.token(kAltitude, 0);
  w.run(1);
  w.crew_value("mode", 5000);
}
void at_the_gate(TimedWork &w) {
  w.crew_value("mode", 4000);
  w.token(kOnGround, 1);
  w.token(kParkingBrake, 0);
  w.run(1);
}
void shutdown_checklist(TimedWork &w) {
  at_the_gate(w);
  w.token(kParkingBrake, 1);
  w.phase(kSH);
}

// The ways the phase changes under the action.
void phase_ends(TimedWork &w) { w.crew_value("checklist", 0); }
void cruise_again(TimedWork &w) { w.crew_value("mode", 4000); }

struct Row {
  const char *name;
  Step before;   // the flow up to the action's start
  Step trigger;  // the action starts (the ticks this takes count from the mark)
  Step change;   // the phase changes under it
  int ticks;     // enough for the action to end
  const char *last;  // the action's last line, without its tick
};

const Row kRows[] = {
    // The engine start: each command's action, the commands before it run to their end.
    {"EngineStart43", engine_start, [](TimedWork &w) { w.dial_to(10, 2); }, phase_ends, 300,
     "close 37000"},
    {"EngineStart12",
     [](TimedWork &w) {
       engine_start(w);
       w.dial_to(10, 300);
     },
     [](TimedWork &w) { w.dial_to(20, 2); }, phase_ends, 1100, "say eng\\goodstarts.wav"},
    {"EngineStartAntiIce",
     [](TimedWork &w) {
       engine_start(w);
       w.dial_to(10, 300);
       w.dial_to(20, 1100);
     },
     [](TimedWork &w) { w.dial_to(30, 2); }, phase_ends, 320, "keys Tab+Ctrl+F"},
    {"EngineStartFlaps",
     [](TimedWork &w) {
       engine_start(w);
       w.dial_to(10, 300);
       w.dial_to(20, 1100);
       w.dial_to(30, 320);
     },
     [](TimedWork &w) { w.dial_to(50, 2); }, phase_ends, 540, "keys Tab+Ctrl+F"},

    // The takeoff and climb-out.
    {"TakeoffPreparation",
     [](TimedWork &w) {
       takeoff(w);
       w.crew_value("topacks", 1);
     },
     [](TimedWork &w) { w.dial_to(10, 2); }, phase_ends, 300, "keys Tab+Ctrl+H"},
    {"TakeoffClearanceFollowUp",
     [](TimedWork &w) {
       takeoff(w);
       w.dial_to(10, 200);
     },
     [](TimedWork &w) { w.dial_to(20, 2); }, phase_ends, 60, "key 0x100D7=0"},
    {"TakeoffGearUp", takeoff,
     [](TimedWork &w) {
       w.token(kFlapHandle, 5000);  // flaps not yet up: no clean-up
       w.token(kOnGround, 0);
       w.token(kHeightM, 20.5);
       w.run(2);
     },
     phase_ends, 60, "key 0x1021F=0"},
    {"TakeoffFlaps10FollowUp", climbing_out, [](TimedWork &w) { w.dial_to(30, 2); }, phase_ends,
     60, "key 0x100DF=0"},
    {"TakeoffFlaps5FollowUp", climbing_out, [](TimedWork &w) { w.dial_to(40, 2); }, phase_ends,
     60, "key 0x100DF=0"},
    {"TakeoffFlaps1FollowUp", climbing_out, [](TimedWork &w) { w.dial_to(50, 2); }, phase_ends,
     60, "key 0x100DF=0"},
    {"TakeoffFlapsUpFollowUp", climbing_out, [](TimedWork &w) { w.dial_to(60, 2); }, phase_ends,
     60, "key 0x100DF=0"},
    {"TakeoffCleanUp", takeoff,
     [](TimedWork &w) {
       w.token(kOnGround, 0);
       w.token(kAltitude, 3000);
       w.token(kHeightM, 10);
       w.token(kFlapHandle, 0);
       w.run(2);
     },
     phase_ends, 400, "close 32000"},
    {"TakeoffAutopilot",
     [](TimedWork &w) {
       takeoff(w);
       w.dial_to(10, 200);
     },
     [](TimedWork &w) {
       w.token(kAltitude, 1501);
       w.token(kCallSwitch, 1);
       w.run(2);
     },
     phase_ends, 60, "key 0x103AE=0"},
    {"TakeoffHeadingSelect",
     [](TimedWork &w) {
       takeoff(w);
       w.dial_to(10, 200);
     },
     [](TimedWork &w) {
       w.token(kAltitude, 1399);
       w.token(kCallSwitch, 1);
       w.run(2);
     },
     phase_ends, 60, "key 0x103AE=0"},
    {"TakeoffPacksOn",
     [](TimedWork &w) {
       takeoff(w);
       w.crew_value("topacks", 1);
       w.dial_to(10, 300);
     },
     [](TimedWork &w) {
       w.token(kAltitude, 2101);
       w.run(2);
     },
     phase_ends, 300, "close 23500"},

    // The missed approach.
    {"MissedApproachClimb", missed_approach, [](TimedWork &w) { w.run(3); }, phase_ends, 130,
     "key 0x1021F=0"},
    {"MissedApproachGearUp",
     [](TimedWork &w) {
       missed_approach(w);
       w.run(66);
     },
     [](TimedWork &w) { w.run(2); }, phase_ends, 70, "key 0x1021F=0"},
    {"MissedApproachGearLever",
     [](TimedWork &w) {
       missed_approach(w);
       w.run(130);
     },
     [](TimedWork &w) { w.dial_to(30, 2); }, phase_ends, 90, "close 32000"},

    // The approach and landing.
    {"LandingLever", approach, [](TimedWork &w) { w.dial_to(10, 2); }, phase_ends, 60,
     "key 0x100DE=0"},
    {"LandingGearAndLever20",
     [](TimedWork &w) {
       approach(w);
       for (double d : {10, 20, 30}) w.dial_to(d, 100);
     },
     [](TimedWork &w) { w.dial_to(40, 2); }, phase_ends, 90, "key 0x100DE=0"},
    {"GoAroundFlaps",
     [](TimedWork &w) {
       approach(w);
       for (double d : {10, 20, 30, 40, 50, 60}) w.dial_to(d, 100);
       w.token(kOnGround, 0);
       w.token(kAltitude, 600);
       w.token(kHeightM, 150);
       w.token(kCallSwitch, 1);
       w.run(2);
     },
     [](TimedWork &w) {
       w.token(kAltitude, 599);
       w.run(2);
     },
     phase_ends, 60, "key 0x100DF=0"},
    {"AfterLanding", landing_roll,
     [](TimedWork &w) {
       w.token(kAirspeed, 20);
       w.run(2);
     },
     phase_ends, 1310, "say aldg\\2.wav"},

    // The descent's sequences, when the stage changes under them.
    {"DescentFl200", descent,
     [](TimedWork &w) {
       w.token(kAltitude, 19600);
       w.run(2);
     },
     cruise_again, 170, "say misc\\faprep.wav"},
    {"DescentFl100", descent,
     [](TimedWork &w) {
       w.token(kAltitude, 9600);
       w.run(2);
     },
     cruise_again, 200, "close 31500"},

    // At the gate: the clean-up and the shutdown checklist's sequences.
    {"ShutdownCleanUp", at_the_gate,
     [](TimedWork &w) {
       w.crew_value("mode", 10000);
       w.token(kParkingBrake, 1);
       w.run(2);
     },
     cruise_again, 700, "close 23500"},
    {"ShutdownOverhead", shutdown_checklist, [](TimedWork &w) { w.dial_to(10, 2); }, phase_ends,
     60, "click left Overhead 557,931"},
    {"ShutdownCabin",
     [](TimedWork &w) {
       shutdown_checklist(w);
       for (double d : {10, 20, 30, 40, 50}) w.dial_to(d, 60);
     },
     [](TimedWork &w) { w.dial_to(60, 2); }, phase_ends, 60, "keys Tab+Ctrl+F"},
};

// The tick of the last line of the action in `lines`, or "" if it has none.
std::string last_of(const Lines &lines, const std::string &what) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->size() > what.size() && it->compare(it->size() - what.size(), what.size(), what) == 0)
      return *it;
  return "";
}

TEST(TimedWorkOutlivesItsPhase, RunsToItsEndOnItsOwnTicks) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.name);
    TimedWork w;
    // With the phase going on: the ticks the action would have.
    w.fresh();
    r.before(w);
    int64_t from = w.mark();
    r.trigger(w);
    w.run(r.ticks);
    const Lines kept = w.since(from);
    const std::string end = last_of(kept, r.last);
    ASSERT_NE(end, "") << "the action does not end within the row's ticks: "
                       << testing::PrintToString(kept);

    // The phase changed under it.
    w.fresh();
    r.before(w);
    from = w.mark();
    r.trigger(w);
    r.change(w);
    w.run(r.ticks);
    const Lines changed = w.since(from);
    EXPECT_EQ(last_of(changed, r.last), end) << "the action ends on the tick it would have";
    for (const auto &l : changed)
      EXPECT_NE(std::find(kept.begin(), kept.end(), l), kept.end())
          << l << ": not made with the phase going on";
  }
}

}  // namespace
}  // namespace deckbar_test
