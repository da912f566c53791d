// Every plug-in binds its crew variables once each, at pre-initialize, in its own order, and
// refreshes its token variables at every pre-update in declaration order.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

// What one plug-in must show: the names it binds and the ids of the tokens it refreshes, both in
// exact order. An empty `tokens` is a check too: that plug-in must refresh none.
struct Orders {
  const char *plugin;
  std::vector<std::string> binds;
  std::vector<uint32_t> tokens;
};

// The names are compared as exact strings, so near twins such as "lighton" and "lightson" in
// groundops are two separate variables. Moving an entry within a list changes what is asserted.
const Orders kOrders[] = {
    {"oxytest", {"oxygentested", "lightson"}, {}},
    {"deckbar",
     {"checklist", "mode", "takeoffpower", "v1", "vr", "transalt", "cruisealt", "nai", "toflap",
      "apptype", "autob", "translevel", "topacks", "da", "dhradar", "autostart", "naiflight",
      "waiflight", "landingflap", "tdze", "fotakeoff", "v2", "fohdgsel", "region", "contam",
      "intercom", "pfa", "pinned", "fapa", "desnum", "groundside", "tp", "rwy", "rwypos",
      "oxygentested", "showpm", "lightson", "pinvc", "apustart", "epr",
      // The control bar also binds `xfclosed`, which no logic uses; it comes last.
      "xfclosed"},
     {615, 323, 60, 643, 61, 614, 328, 881, 74, 76, 324, 832, 41, 40, 326, 325, 69, 341, 556, 128,
      78, 331, 630}},
    {"opsterm",
     {"mode", "timeremain", "takeoffpower", "v1", "transalt", "vr", "cruisealt", "nai", "topacks",
      "toflap", "tgtpitch", "tothrust", "translevel", "flttime", "startstate", "flightfuel",
      "autostart", "tdze", "v2", "fohdgsel", "region", "pushbackcall", "intercom", "faproblem",
      "radio", "acarsmsg", "assumedtemp", "fapa", "callsign", "selca", "tp", "rwy", "rwypos",
      "padest", "lightson", "apustart", "bird", "epr"},
     {615, 60, 5, 881}},
    {"companyradio", {"lightson", "callsign"}, {}},
    {"takeoffcard",
     {"region", "v1", "vr", "v2", "topacks", "visib", "assumedtemp", "total_weight", "tothrust",
      "lightson", "rwy", "rwypos"},
     {344, 343, 341, 76, 75, 342, 348}},
    {"capannounce", {"padest", "lightson"}, {3}},
    {"cabinbrief", {"flttime", "lightson"}, {}},
    {"cruisecabin", {"mode", "intercom", "sglass", "lightson", "fapa", "sick", "flttime"}, {557, 5}},
    {"rampagent", {"radio", "lightson", "callsign"}, {}},
    {"gatecall", {"callsign", "region", "lightson", "pushbackcall"}, {}},
    {"groundops", {"region", "lighton", "checklist", "groundside", "lightson"},
     {81, 323, 5, 60, 663, 625, 615}},
    {"fopanel", {"naiflight", "waiflight", "lightson", "sick", "nai"}, {5, 60, 368}},
};

// Each row of kOrders runs as a test with a host of its own, so nothing bound by one plug-in can
// show up in another's list.
class BindOrder : public ::testing::TestWithParam<Orders> {};

TEST_P(BindOrder, CrewVariablesBoundOnceInOrderAndTokensRefreshedInOrder) {
  const Orders &o = GetParam();
  host::Host h{testing_support::options()};
  auto &g = h.load(o.plugin);
  // Checked before any tick has run, so the binding must be complete when load returns.
  EXPECT_EQ(g.bound_names(), o.binds);
  h.run(3);
  EXPECT_EQ(g.bound_names(), o.binds) << "never bound again after pre-initialize";
  // Three ticks have run, yet the expected list holds a single pass: refresh_order does not pile
  // up from tick to tick.
  EXPECT_EQ(g.refresh_order(), o.tokens);
}

INSTANTIATE_TEST_SUITE_P(Plugins, BindOrder, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Orders> &info) {
                           // The plug-in's name becomes part of the test's name, so it must be
                           // unique and made of letters, digits and underscores only, as
                           // GoogleTest requires.
                           return std::string(info.param.plugin);
                         });

}  // namespace
