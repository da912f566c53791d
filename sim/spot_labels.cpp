/*
 * Translates between the names of click spots and their index in a plug-in's list. find_spot goes
 * from name to index and spot_label from index to name, both through spot_labels, which looks the
 * plug-in up in one constant table. A spot's index is simply its position in that list, so
 * inserting or moving an entry renumbers the spots after it. A plug-in the table lacks gives an
 * empty list, which leads to -1 in one direction and "spot N" in the other.
 */
#include "sim/spot_labels.h"

#include <cstdlib>
#include <map>

#include "sim/names.h"

namespace sim {

namespace {

using Table = std::map<std::string, std::vector<SpotLabel>>;

// Built on the first call and kept until the program ends, so references into it stay valid for
// callers of spot_labels.
const Table &table() {
  // Counting starts at 0: in "deckbar", "T/AT" is spot 6, and its aliases "takeoff" and "TAT" lead
  // there too.
  static const Table t = {
      {"oxytest",
       {{"reset/test lever", "lever|test"}, {"mask", ""}, {"close", "x"}}},
      {"deckbar",
       {{"FP", "dispatch"},      {"O2", "oxygen"},     {"PF", "preflight"},
        {"BS", "beforestart"},   {"BTX", "beforetaxi"}, {"BTO", "beforetakeoff"},
        {"T/AT", "takeoff|TAT"}, {"PB", "pushback"},   {"ES", "enginestart"},
        {"DB", "33000"},         {"CB", "cruise"},     {"AB", "41000"},
        {"DS", "descent"},       {"APP", "approach"},  {"LDG", "landing"},
        {"FO", "firstofficer"},  {"PA", "announcements"}, {"SH", "shutdown"},
        {"FA", "53000"},         {"pin", "leftend"},   {"PM", ""},
        {"lights", "rightend"}}},
      {"opsterm",
       {{"close", "x"},
        {"START", "startbutton"},
        {"TIME TO BLOCKS OFF", "time|timeremain"},
        {"T/O POWER", "topower|power"},
        {"V1", ""},
        {"VR", ""},
        {"TA", "transalt"},
        {"FLT LEVEL", "fl|cruisealt"},
        {"R. THR", "rthr|reducedthrust"},
        {"TL", "translevel"},
        {"SKIP PRE DEP EVTS", "skip"},
        {"FLT TIME", "flttime"},
        {"AUTOSTART", ""},
        {"ARR AP ELEV", "tdze|elev"},
        {"V2", ""},
        {"FO T/O HDG SEL", "fohdgsel|hdgsel"},
        {"FO CALLS FOR PUSH", "pushbackcall"},
        {"A. TEMP", "atemp|assumedtemp"},
        {"ARR AP ELEV x1000", "tdze1000|elev1000"},
        {"MON FA ANN", "fapa"},
        {"ATC CALLSIGN", "callsign"},
        {"T/O POWER tenths", "topower2|tp"},
        {"T/O RWY", "rwy|runway"},
        {"T/O RWY side", "rwyside|rwypos"},
        {"DEST FOR PAs", "dest|padest"},
        {"APU FOR START", "apu|apustart"},
        {"company radio", "corner"}}},
      {"companyradio",
       {{"close", "x"}, {"CRW MLS", "crewmeals"}, {"CUPS", ""}, {"PILL", "pills"},
        {"MLS", "meals"}, {"BLKTS", "blankets"}, {"SEAT BTM", "seatbottom"},
        {"SEAT BACK", ""}, {"IFE", ""}}},
      {"takeoffcard", {{"close", "top|x"}, {"turn over", "turn|bottom"}}},
      {"rampagent", {{"GO AHEAD", "goahead"}}},
      {"capannounce",
       {{"WELCOME", ""},        {"DEP DELAY", ""},        {"RAMP HOLD", ""},
        {"GATE RTRN", "gatereturn"}, {"T/O SEQ", "toseq"}, {"T/O SEQ number", "toseqnumber|seq"},
        {"RTO", ""},            {"RTO CONT", ""},         {"CRZ MSG", "cruisemessage"},
        {"RIDE", ""},           {"TIME", ""},             {"TOD", ""},
        {"MAP", ""},            {"NO SMOKE LAV", "nosmoke"}, {"TURB", ""},
        {"DIVERT (WX)", ""},    {"DIVERT (MECH)", ""},    {"DIVERT (SICK)", ""},
        {"DIVERT (AR)", ""},    {"title", ""},            {"close", "x"}}},
      {"cabinbrief",
       {{"FLT TIME", "flttime"}, {"GND DELAY", ""}, {"FLT DELAY", ""}, {"TURB", ""},
        {"PLAY BRIEF", "play"}}},
      {"cruisecabin",
       {{"FIX GLASS", "glass"}, {"OPTIMUM ENG OUT ALT", "engoutalt|fl"},
        {"ENROUTE WX", "wx"}, {"PLAY BRIEF", "play"}, {"close", "x"}, {"title", "reset"}}},
      {"groundops",
       {{"CONTACT GROUND", "contact"}, {"DIST", ""}, {"TAIL", ""}, {"ANGLE", ""},
        {"close", "x"}}},
      {"gatecall", {{"GO AHEAD", "goahead"}, {"STANDBY", ""}}},
      {"fopanel",
       {{"close", "x"},   {"GEAR DN", "geardown"}, {"CONT", "ignition"}, {"EAI", ""},
        {"WAI", ""},      {"WX RAD", "radar"},     {"CONTROL", ""},      {"TURB", ""},
        {"RAW DATA", ""}, {"SICK PAX", ""},        {"WINDOW DAMAGED CHECKLIST", "windowdamaged"}}},
  };
  return t;
}

}  // namespace

// The function returns a reference, so the empty list has to be static as well; a local one would
// be gone on return.
const std::vector<SpotLabel> &spot_labels(const std::string &plugin) {
  static const std::vector<SpotLabel> none;
  auto it = table().find(plugin);
  return it == table().end() ? none : it->second;
}

// The names come out in alphabetical order, since the table is a std::map.
std::vector<std::string> labelled_plugins() {
  std::vector<std::string> out;
  for (const auto &[name, labels] : table()) out.push_back(name);
  return out;
}

int find_spot(const std::string &plugin, std::string_view name) {
  // The "#N" form bypasses the table. It also works for a plug-in without labels, and N isn't
  // compared with the length of the list, so "#40" gives 40 even where three spots are listed.
  if (name.size() > 1 && name[0] == '#') {
    std::string digits(name.substr(1));
    char *end = nullptr;
    long v = std::strtol(digits.c_str(), &end, 10);
    // The whole rest must be a number that isn't negative: "#3a" and "#-1" both give -1.
    return end && *end == '\0' && v >= 0 ? static_cast<int>(v) : -1;
  }
  // Both sides of each comparison are folded, so the table can keep labels as printed: "flt level"
  // finds "FLT LEVEL", spot 7 of "opsterm".
  std::string want = fold(name);
  // A name with nothing left after folding is turned away here, so it can't match a label or alias
  // that folds to nothing.
  if (want.empty()) return -1;
  const auto &labels = spot_labels(plugin);
  for (size_t i = 0; i < labels.size(); ++i) {
    // The first match in list order wins, so an alias of an earlier spot beats the label of a
    // later one.
    if (fold(labels[i].label) == want) return static_cast<int>(i);
    std::string_view rest = labels[i].aliases;
    // Cuts one alias off the front each time round: "lever|test" is tried as "lever", then "test".
    // After the last one there is no bar, so rest becomes empty and the loop ends; an empty alias
    // string never enters it.
    while (!rest.empty()) {
      size_t bar = rest.find('|');
      if (fold(rest.substr(0, bar)) == want) return static_cast<int>(i);
      rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    }
  }
  return -1;
}

std::string spot_label(const std::string &plugin, int index) {
  const auto &labels = spot_labels(plugin);
  // The sign is tested before the cast, as a negative index would turn into a huge size_t.
  if (index >= 0 && static_cast<size_t>(index) < labels.size()) return labels[index].label;
  return "spot " + std::to_string(index);
}

}  // namespace sim
