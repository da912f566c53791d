// The takeoff data card: a filled-in paper card on which the crew's handwriting shows the
// departure airport and callsign from the settings file, the runway, wind, visibility,
// temperature, QNH, the takeoff speeds, the packs arrow and the three-engine pitch attitude.
// A click on the lower part turns the card over; the top part closes it. It plays nothing and
// writes nothing the other panels see.
#include <stdint.h>

#include "frame/crew_names.h"
#include "frame/module.h"
#include "settings.h"

namespace {

using frame::ElementHeader;

constexpr int32_t kWindow = 55000;
constexpr const char *kHand = "LTFeltpen Regular";
constexpr int32_t kHandWeight = 400;
constexpr uint32_t kInk = 0x3F3F3F;
constexpr uint32_t kPaleInk = 0x5F5F5F;

struct State {
  int32_t turned_over;
  int32_t wind_direction;  // captured once, at the first drawing of the card
  int32_t wind_speed;
  int32_t visibility;      // whole units of the displayed unit
  int32_t weight;          // thousands of kilograms
  int32_t attitude;        // degrees
};
State S;

takeoffcard::Settings g_settings;

frame::CrewVar region = frame::crew_var(crew::region);
frame::CrewVar v1 = frame::crew_var(crew::v1);
frame::CrewVar vr = frame::crew_var(crew::vr);
frame::CrewVar v2 = frame::crew_var(crew::v2);
frame::CrewVar topacks = frame::crew_var(crew::topacks);
frame::CrewVar visib = frame::crew_var(crew::visib);
frame::CrewVar assumedtemp = frame::crew_var(crew::assumedtemp);
frame::CrewVar total_weight = frame::crew_var(crew::total_weight);
frame::CrewVar tothrust = frame::crew_var(crew::tothrust);
frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar rwy = frame::crew_var(crew::rwy);
frame::CrewVar rwypos = frame::crew_var(crew::rwypos);
frame::CrewVar *const kCrew[] = {&region,       &v1,       &vr,       &v2,
                                 &topacks,      &visib,    &assumedtemp,
                                 &total_weight, &tothrust, &lightson, &rwy, &rwypos};

frame::Token wind_direction = frame::token(344);
frame::Token wind_speed = frame::token(343);
frame::Token temperature = frame::token(341);
frame::Token qnh_inches = frame::token(76);
frame::Token qnh_hpa = frame::token(75);
frame::Token token342 = frame::token(342);
frame::Token token348 = frame::token(348);
frame::Token *const kTokens[] = {&wind_direction, &wind_speed, &temperature, &qnh_inches,
                                 &qnh_hpa,        &token342,   &token348};

// Runway visual ranges written for the low `visib` settings.
struct RangeText {
  uint32_t visib;
  const char *text;
};
constexpr RangeText kRunwayVisualRange[] = {
    {0, "100 RVR"}, {25, "1500 RVR"}, {50, "3000 RVR"}, {75, "4500 RVR"}};

// Runway side letters by `rwypos`, written right after the runway number.
constexpr const char *kRunwaySide[] = {" ", "L", " C", "R"};

// Three-engine pitch attitude by weight in thousands of kilograms, at full thrust; reduced
// thrust (`tothrust` 1) flies one degree less.
struct AttitudeRow {
  int32_t above;  // the row holds for weights above this
  int32_t degrees;
};
constexpr AttitudeRow kAttitude[] = {{370, 12}, {330, 13}, {300, 14}, {270, 15}, {INT32_MIN, 16}};
constexpr double kPoundsPerKilogram = 2.20462262;

// The speeds, runway, visibility and weight are unsigned settings.
double unsigned_value(const frame::CrewVar &v) {
  return static_cast<double>(static_cast<uint32_t>(v.get()));
}

void initialize() { takeoffcard::read_settings(g_settings); }

void reset() {
  S = State{};
  S.wind_direction = wind_direction.whole();
  S.wind_speed = wind_speed.whole();
}

// Every text on the card is lit and hidden while the card is turned over; `shown` adds the
// element's own condition.
void card_text(ElementHeader *e, bool shown = true) {
  frame::set_lit(e, true);
  frame::set_hidden(e, S.turned_over != 0 || !shown);
}

double GAUGE_CALL card_face(ElementHeader *e) {
  frame::set_lit(e, true);
  return S.turned_over != 0 ? 1 : 0;
}

double GAUGE_CALL trip_number(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "%s", g_settings.callsign);
  return 0;
}

double GAUGE_CALL airport(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "%s", g_settings.departure);
  return 0;
}

double GAUGE_CALL atis(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "D");
  return 0;
}

double GAUGE_CALL runway(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "%.0f", unsigned_value(rwy));
  return 0;
}

double GAUGE_CALL wind_from(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "%.0f/", static_cast<double>(S.wind_direction));
  return 0;
}

double GAUGE_CALL wind_knots(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "%.0f", static_cast<double>(S.wind_speed));
  return 0;
}

double GAUGE_CALL outside_temperature(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "%.0f", temperature.value());
  return 0;
}

// Inches of mercury (times 100) where `region` is 0, hectopascals elsewhere.
double GAUGE_CALL qnh(ElementHeader *e) {
  card_text(e);
  float setting = region == 0 ? static_cast<float>(qnh_inches.value() * 100)
                              : static_cast<float>(qnh_hpa.value());
  frame::write_text(e, "%.0f", static_cast<double>(setting));
  return 0;
}

double GAUGE_CALL speed_v1(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "%.0f", unsigned_value(v1));
  return 0;
}

double GAUGE_CALL speed_vr(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "%.0f", unsigned_value(vr));
  return 0;
}

double GAUGE_CALL speed_v2(ElementHeader *e) {
  card_text(e);
  frame::write_text(e, "%.0f", unsigned_value(v2));
  return 0;
}

double GAUGE_CALL packs_on(ElementHeader *e) {
  card_text(e, topacks == 0);
  frame::write_text(e, "<---");
  return 0;
}

double GAUGE_CALL packs_off(ElementHeader *e) {
  card_text(e, topacks == 1);
  frame::write_text(e, "--->");
  return 0;
}

// Settings above 99 are hundreds of the displayed unit; lower ones keep the last whole value.
void follow_visibility() {
  uint32_t v = static_cast<uint32_t>(visib.get());
  if (v > 99) S.visibility = static_cast<int32_t>(v / 100);
}

double GAUGE_CALL visibility_units(ElementHeader *e) {
  follow_visibility();
  card_text(e, S.visibility >= 1 && S.visibility <= 10);
  frame::write_text(e, "%.0f", static_cast<double>(S.visibility));
  return 0;
}

double GAUGE_CALL visibility_above_ten(ElementHeader *e) {
  follow_visibility();
  card_text(e, S.visibility > 10);
  frame::write_text(e, ">10");
  return 0;
}

// Other low settings leave the last range written.
double GAUGE_CALL runway_visual_range(ElementHeader *e) {
  uint32_t v = static_cast<uint32_t>(visib.get());
  card_text(e, v <= 99);
  for (const RangeText &r : kRunwayVisualRange)
    if (r.visib == v) frame::write_text(e, "%s", r.text);
  return 0;
}

double GAUGE_CALL pitch_attitude(ElementHeader *e) {
  card_text(e);
  S.weight = static_cast<int32_t>(unsigned_value(total_weight) / kPoundsPerKilogram);
  int32_t thrust = tothrust;
  if (thrust == 0 || thrust == 1) {
    for (const AttitudeRow &row : kAttitude) {
      if (S.weight > row.above) {
        S.attitude = row.degrees - thrust;
        break;
      }
    }
  }
  frame::write_text(e, "%.0f", static_cast<double>(S.attitude));
  return 0;
}

// Other `rwypos` values leave the last letter written.
double GAUGE_CALL runway_side(ElementHeader *e) {
  card_text(e);
  int32_t side = rwypos;
  if (side >= 0 && side < frame::count(kRunwaySide)) frame::write_text(e, "%s", kRunwaySide[side]);
  return 0;
}


int32_t GAUGE_CALL turn_over(gauge::Point *, uint32_t) {
  S.turned_over = S.turned_over == 0 ? 1 : 0;
  return 0;
}

constexpr frame::ElementSpec hand(int32_t x, int32_t y, int32_t w, int32_t h,
                                  gauge::ValueCallback cb, uint32_t ink = kInk) {
  return frame::text(x, y, w, h, cb, kHand, kHandWeight, ink);
}

const frame::ElementSpec kChain[] = {
    frame::background(0x1200),
    frame::icon(0x1800, 0, 0, card_face),
    hand(313, 28, 112, 29, trip_number, kPaleInk),
    hand(49, 64, 376, 24, airport),
    hand(92, 65, 333, 24, atis),
    hand(127, 64, 298, 24, runway),
    hand(179, 64, 246, 24, wind_from),
    hand(210, 64, 215, 24, wind_knots),
    hand(293, 63, 132, 24, outside_temperature),
    hand(336, 62, 89, 24, qnh),
    hand(88, 414, 337, 35, speed_v1),
    hand(90, 456, 335, 35, speed_vr),
    hand(88, 504, 337, 35, speed_v2),
    hand(180, 408, 245, 24, packs_on),
    hand(244, 62, 181, 24, visibility_units),
    hand(156, 424, 269, 20, packs_off),
    hand(244, 62, 181, 24, visibility_above_ten),
    hand(244, 62, 181, 24, runway_visual_range),
    hand(292, 457, 133, 40, pitch_attitude, kPaleInk),
    hand(151, 64, 274, 24, runway_side),
};

const frame::SpotSpec kSpots[] = {
    {6, 5, 415, 107, gauge::kLeftPress, frame::close_window<kWindow>},
    {7, 416, 406, 185, gauge::kLeftPress, turn_over},
};

// No lit overlay: the card is paper.
const frame::Plugin kPlugin = {
    "takeoffcard", kChain, frame::count(kChain), kSpots, frame::count(kSpots),
    kCrew,         frame::count(kCrew), kTokens, frame::count(kTokens), nullptr,
    initialize,    nullptr, reset,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
