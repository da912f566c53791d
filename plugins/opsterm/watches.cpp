#include "watches.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "frame/sound.h"
#include "state.h"
#include "vars.h"

namespace opsterm {
namespace {

using frame::ElementHeader;

constexpr int kSelcalEvent = 11;
constexpr const char *kSelcalGroup = "selcal";
constexpr int32_t kCompanyFrequency = 13169;

// The SELCAL check's stages, each moving on in the same tick as far as it can.
enum SelcalStage : int32_t { kToneSet, kCallsign, kRequest, kPlay, kSelcalDone };

// The frequency as the radio shows it, from four packed decimal digits, most significant first:
// 0x3169 reads "131.69".
void frequency_text(uint32_t packed, char *text, size_t size) {
  snprintf(text, size, "1%d%d.%d%d", static_cast<int>((packed >> 12) & 0xF),
           static_cast<int>((packed >> 8) & 0xF), static_cast<int>((packed >> 4) & 0xF),
           static_cast<int>(packed & 0xF));
}

// The frequency text in hundredths: "131.69" gives 13169. The number and the product are
// single precision, each rounded as it is stored: in double precision 131.70 times 100 is
// 13169.999999999998 and would truncate to the company's 13169 too.
int32_t hundredths_of(const char *text) {
  volatile float frequency = strtof(text, nullptr);
  volatile float hundredths = frequency * 100.0f;
  return static_cast<int32_t>(hundredths);
}

}  // namespace

double GAUGE_CALL selcal_check(ElementHeader *e) {
  frame::hidden_value(e);
  if (S.done[kSelcalEvent] == 0) return 0;
  char path[64];
  if (S.selcal_stage == kToneSet) {
    // Tone set 0 is spoken with the eighth file; any other value holds the check here.
    int32_t set = selca;
    if (set < 0 || set > 8) return 0;
    snprintf(path, sizeof path, "sound\\tarvox\\747\\selcal\\%d.wav",
             static_cast<int>(set == 0 ? 8 : set));
    frame::sound::add_to_group(path, kSelcalGroup);
    S.selcal_stage = kCallsign;
  }
  if (S.selcal_stage == kCallsign) {
    int32_t cs = callsign;
    if (cs >= 0 && cs <= 25) {
      snprintf(path, sizeof path, "sound\\tarvox\\747\\atc\\%da.wav", static_cast<int>(cs));
      frame::sound::add_to_group(path, kSelcalGroup);
    }
    S.selcal_stage = kRequest;
  }
  if (S.selcal_stage == kRequest) {
    frame::sound::add_to_group("sound\\tarvox\\747\\selcal\\req.wav", kSelcalGroup);
    S.selcal_stage = kPlay;
  }
  if (S.selcal_stage == kPlay && frame::sound::busy() == 0) {
    frame::sound::play_group(kSelcalGroup);
    S.selcal_stage = kSelcalDone;
  }
  return 0;
}

double GAUGE_CALL company_frequency_watch(ElementHeader *e) {
  frame::hide(e);
  // The host delivers the packed digits in the low 32 bits of the element's value field.
  const auto *s = reinterpret_cast<const gauge::String *>(e);
  uint32_t packed;
  memcpy(&packed, &s->value, sizeof packed);
  FrequencyReading &f = S.frequency;
  char *buffer = reinterpret_cast<gauge::String *>(e)->text;
  if (f.made == 0 || f.packed != packed || f.shown_in != buffer) {
    frequency_text(packed, f.text, sizeof f.text);
    f.hundredths = hundredths_of(f.text);
    f.packed = packed;
    f.made = 1;
    f.shown_in = buffer;
    frame::write_text(e, "%s", f.text);
  }
  int32_t remaining = timeremain;
  if (f.hundredths == kCompanyFrequency && mode != 0 && call_switch == 1 &&
      remaining > 5) {
    frame::open_panel_window(window::kCompanyRadio);
    frame::key_event(frame::event::kCallAnswered, 0);
    S.frequency_pulse = 1;
  }
  if (S.last_minute_done == 0 && remaining >= 1 && remaining <= 3) {
    frame::key_event(frame::event::kCallAnswered, 0);
    S.last_minute_done = 1;
  }
  return 0;
}

}  // namespace opsterm
