#include "planning.h"

#include <stdint.h>

#include "lists.h"
#include "state.h"
#include "vars.h"

namespace opsterm {
namespace {

using frame::ElementHeader;

// The planning values are unsigned: a cell holding -1 shows and compares as 4294967295.
uint32_t unsigned_of(const frame::CrewVar &v) { return static_cast<uint32_t>(v.get()); }
void set_unsigned(frame::CrewVar &v, uint32_t value) { v.set(static_cast<int32_t>(value)); }

// A field shows its variable either as a number (divided, then formatted) or as the answer
// indexed by its value. A value past the answers shows `otherwise`; with no `otherwise` the
// field keeps the text it last showed.
struct FieldRow {
  const frame::CrewVar *var;
  const char *format;
  double divisor;
  const char *const *answers;
  uint32_t answer_count;
  const char *otherwise;
};

constexpr const char *kNoYes[] = {"No", "Yes"};
constexpr const char *kYesOnZero[] = {"Yes"};
constexpr const char *kNoOnZero[] = {"No"};
constexpr const char *kCapitalYesOnZero[] = {"YES"};
constexpr const char *kCapitalNoOnZero[] = {"NO"};
constexpr const char *kN1OnZero[] = {"N1"};
constexpr const char *kRunwaySides[] = {"---", "LEFT", "CENTER", "RIGHT"};

constexpr FieldRow number(const frame::CrewVar &v, const char *format, double divisor = 1) {
  return {&v, format, divisor, nullptr, 0, nullptr};
}
template <int N>
constexpr FieldRow answer(const frame::CrewVar &v, const char *const (&answers)[N],
                          const char *otherwise = nullptr) {
  return {&v, nullptr, 1, answers, N, otherwise};
}
constexpr FieldRow list(const frame::CrewVar &v, const char *const *entries, uint32_t count) {
  return {&v, nullptr, 1, entries, count, nullptr};
}
constexpr FieldRow always(const char *text) { return {nullptr, nullptr, 1, nullptr, 0, text}; }

const FieldRow kFields[kFieldCount] = {
    number(v1, "%.0f"),                         // V1
    number(vr, "%.0f"),                         // VR
    number(transalt, "%.0f"),                   // TA
    number(cruisealt, "FL%.0f"),                // FLT LEVEL
    answer(tothrust, kYesOnZero, "No"),         // R. THR
    number(translevel, "%.0f"),                 // TL
    number(flttime, "%.2f", 60),                // FLT TIME, minutes shown as hours
    answer(autostart, kNoOnZero, "Yes"),        // AUTOSTART
    number(tdze, "%.0f"),                       // ARR AP ELEV
    number(v2, "%.0f"),                         // V2
    answer(fohdgsel, kNoOnZero, "Yes"),         // FO T/O HDG SEL
    answer(apustart, kCapitalYesOnZero, "NO"),  // APU FOR START
    answer(pushbackcall, kYesOnZero, "No"),     // FO CALLS FOR PUSH
    number(assumedtemp, "%.0f"),                // A. TEMP
    answer(fapa, kCapitalNoOnZero, "Yes"),      // MON FA ANN
    list(callsign, kCallsigns, kCallsignCount), // ATC CALLSIGN
    always("RESERVED"),                         // FREIGHTER VERSION
    number(rwy, "%.0f"),                        // T/O RWY number
    answer(rwypos, kRunwaySides),               // T/O RWY side
    list(padest, kDestinations, kDestinationCount),  // DEST FOR PAs
    answer(epr, kN1OnZero, "EPR"),              // T/O POWER label
};

// Steppers: each step is tested against the value before the click, so a bound is reached and
// may be passed by a wide step (TA 2100 lowers to 1600).
constexpr int64_t kUnbounded = -1;
struct StepperRow {
  int spot;
  frame::CrewVar *var;
  uint32_t step;
  uint32_t lower_while_above;
  int64_t raise_while_below;  // kUnbounded: always
  int32_t only_epr;           // -1: whatever `epr` holds
};

const StepperRow kSteppers[] = {
    {4, &takeoffpower, 1, 93, 107, 0},
    {5, &v1, 1, 90, kUnbounded, -1},
    {6, &vr, 1, 90, kUnbounded, -1},
    {7, &transalt, 500, 2000, kUnbounded, -1},
    {8, &cruisealt, 10, 100, kUnbounded, -1},
    {10, &translevel, 500, 2000, kUnbounded, -1},
    {12, &flttime, 15, 70, 720, -1},
    {14, &tdze, 10, 9, kUnbounded, -1},
    {15, &v2, 1, 90, kUnbounded, -1},
    {18, &assumedtemp, 1, 30, 60, -1},
    {19, &tdze, 1000, 999, kUnbounded, -1},
    {21, &callsign, 1, 0, 25, -1},
    {22, &tp, 1, 0, 9, 0},
    {22, &takeoffpower, 1, 0, 80, 1},
    {23, &rwy, 1, 0, 36, -1},
    {24, &rwypos, 1, 0, 3, -1},
    {25, &padest, 1, 0, 72, -1},
};

}  // namespace

void show_field(int index, ElementHeader *e) {
  frame::set_lit(e, true);
  const FieldRow &f = kFields[index];
  // A field's text follows from its variable's value alone: with the same value, into the same
  // buffer, the text already there is the one it would write again.
  const uint32_t value = f.var ? unsigned_of(*f.var) : 0;
  char *buffer = e->kind == gauge::kString ? reinterpret_cast<gauge::String *>(e)->text : nullptr;
  FieldShown &shown = S.shown[index];
  if (shown.made != 0 && shown.value == value && shown.buffer == buffer) return;
  shown = {1, value, buffer};
  if (f.format) {
    frame::write_text(e, f.format, static_cast<double>(unsigned_of(*f.var)) / f.divisor);
    return;
  }
  if (f.var) {
    uint32_t value = unsigned_of(*f.var);
    if (value < f.answer_count) {
      frame::write_text(e, "%s", f.answers[value]);
      return;
    }
  }
  if (f.otherwise) frame::write_text(e, "%s", f.otherwise);
}

double GAUGE_CALL power_first_part(ElementHeader *e) {
  frame::set_lit(e, true);
  int32_t by = epr;
  if (by == 0) frame::write_text(e, "%.0f.", static_cast<double>(unsigned_of(takeoffpower)));
  if (by == 1) frame::write_text(e, "%.0f.", 1.0);
  return 0;
}

double GAUGE_CALL power_second_part(ElementHeader *e) {
  frame::set_lit(e, true);
  int32_t by = epr;
  if (by == 0) frame::write_text(e, "%.0f", static_cast<double>(unsigned_of(tp)));
  if (by == 1) frame::write_text(e, "%.0f", static_cast<double>(unsigned_of(takeoffpower)));
  return 0;
}

double GAUGE_CALL skip_events_field(ElementHeader *e) {
  frame::set_lit(e, true);
  if (S.requested != 0) {
    frame::write_text(e, "--------");
    return 0;
  }
  uint32_t value = unsigned_of(startstate);
  if (value < 2) frame::write_text(e, "%s", kNoYes[value]);
  return 0;
}

void step(int spot, uint32_t event) {
  bool lower = (event & gauge::kLeftPress) != 0;
  bool raise = (event & gauge::kRightPress) != 0;
  if (lower == raise) return;
  for (const StepperRow &s : kSteppers) {
    if (s.spot != spot) continue;
    if (s.only_epr >= 0 && epr.get() != s.only_epr) continue;
    uint32_t value = unsigned_of(*s.var);
    if (raise && (s.raise_while_below == kUnbounded || value < s.raise_while_below))
      set_unsigned(*s.var, value + s.step);
    if (lower && value > s.lower_while_above) set_unsigned(*s.var, value - s.step);
  }
}


int32_t GAUGE_CALL open_company_radio(gauge::Point *, uint32_t) {
  frame::open_panel_window(window::kCompanyRadio);
  return 0;
}

}  // namespace opsterm
