#include "live/live_speech.h"

#include "speech/commands.h"
#include "sim/spot_labels.h"

namespace live {

// The live flight speaks the flight runner's words: its scenario lines, conditions and timeline.
using namespace sim;

std::vector<Act> speech_notes(const host::Host &h, const speech::SpokenCommand *said, bool narrowband) {
  // A headset or phone line at 8 kHz is heard worse; the captain is told once in the flight.
  static const std::string kNarrowband = "your microphone sends telephone-quality sound";
  std::vector<Act> notes;
  if (narrowband && h.journal()
                        .where([](const host::Entry &e) {
                          return e.kind == host::Kind::Note && e.actor == "captain" && e.text == kNarrowband;
                        })
                        .empty())
    notes.push_back(note_act("microphone", kNarrowband));
  notes.push_back(note_act("speech", speech::said_text(said)));
  return notes;
}

std::vector<Input> speech_inputs(host::Host &h, const speech::SpokenCommand *said) {
  if (!said) return {};
  Input in;
  if (said->panel[0] == '\0') {
    in.kind = Input::Dial;
    in.count = 1;
    return {in};
  }
  if (!h.has_gauge(said->panel)) return {};
  const int i = find_spot(said->panel, said->spot);
  const auto &spots = h.gauge(said->panel).spots();
  if (i < 0 || static_cast<size_t>(i) >= spots.size()) return {};
  const auto *s = spots[static_cast<size_t>(i)];
  in.kind = Input::Press;
  in.gauge = said->panel;
  in.x = s->x + s->w / 2;
  in.y = s->y + s->h / 2;
  Input out = in;
  out.kind = Input::Release;
  return {in, out};
}

}  // namespace live
