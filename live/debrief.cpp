/*
 * Turns a flight's record into debrief data and then into the chart's JSON. make_debrief drives
 * the work: the journal becomes phases and markers, the phases go into the summary, and the checks
 * and steps are sorted into problems and slowest steps as pointers into the record. Times stay in
 * ticks throughout and become seconds only when chart_json writes them. Phases are tied together
 * by their names, so the order table, the rows and the summary must spell them alike.
 */
#include "live/debrief.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "host/host.h"
#include "host/key_events.h"
#include "sim/names.h"
#include "sim/timeline.h"

namespace live {

namespace {

using host::Kind;

// What starts each phase. A phase begins at the first entry that matches one of its rows while
// the flight is in an earlier phase (never going back), and only once the flight has reached
// the row's `after` phase: the brake set at the arrival gate, not the one set at the start.
constexpr uint32_t kPushback = 0x103B3;
constexpr uint32_t kOnGroundToken = 60, kParkingBrakeToken = 323;
struct PhaseRow {
  const char *phase;
  Kind kind;          // KeyEvent (a = id), CrewWrite (name = value), TokenSet (a = value)
  const char *crew;   // the crew variable, for CrewWrite
  int64_t id;         // the key event or token
  double value;       // the crew variable's or token's new value
  const char *after;  // the phase the flight must have reached, or nullptr
};
// A phase's position here is its rank, and flight_phases moves only to a higher one. A row whose
// phase is not spelled as here gets rank -1 and could never start.
constexpr const char *kPhaseOrder[] = {"gate",    "pushback", "taxi",    "takeoff", "climb",   "cruise",
                                       "descent", "approach", "landing", "taxi in", "parked"};
// The first row that fits an entry wins, so order matters where rows share a trigger. The first
// kPushback event leads from gate to pushback; at the second, the pushback row is no longer ahead,
// so the taxi row takes the same event.
constexpr PhaseRow kPhaseRows[] = {
    {"pushback", Kind::KeyEvent, nullptr, kPushback, 0, nullptr},        // the tug starts
    {"taxi", Kind::KeyEvent, nullptr, kPushback, 0, nullptr},            // ... and stops
    {"taxi", Kind::CrewWrite, "checklist", 0, 3000, nullptr},            // before taxi checklist
    {"takeoff", Kind::CrewWrite, "checklist", 0, 5000, nullptr},         // takeoff phase on the bar
    {"takeoff", Kind::CrewWrite, "checklist", 0, 60000, nullptr},        // the first officer's takeoff
    {"climb", Kind::TokenSet, nullptr, kOnGroundToken, 0, nullptr},      // wheels off the ground
    {"cruise", Kind::CrewWrite, "mode", 0, 4000, nullptr},               // cruise stage
    {"descent", Kind::CrewWrite, "mode", 0, 5000, nullptr},              // descent stage
    {"descent", Kind::CrewWrite, "checklist", 0, 10000, nullptr},        // descent checklist
    {"approach", Kind::CrewWrite, "checklist", 0, 11000, nullptr},       // approach checklist
    {"landing", Kind::CrewWrite, "checklist", 0, 12000, nullptr},        // landing phase
    {"taxi in", Kind::CrewWrite, "mode", 0, 10000, nullptr},             // landed: the flow is done
    {"parked", Kind::TokenSet, nullptr, kParkingBrakeToken, 1, "taxi in"},  // brake set at the gate
};

int phase_index(const char *name) {
  for (size_t i = 0; i < std::size(kPhaseOrder); ++i)
    if (std::string(kPhaseOrder[i]) == name) return static_cast<int>(i);
  return -1;
}

// Values are compared exactly, without a tolerance. A CrewWrite row must name its crew variable,
// because comparing a std::string with a null pointer is undefined; the other kinds leave it null
// and are told apart by id.
bool row_matches(const PhaseRow &r, const host::Entry &e) {
  if (e.kind != r.kind) return false;
  switch (r.kind) {
    case Kind::KeyEvent: return e.a == r.id;
    case Kind::CrewWrite: return e.name == r.crew && static_cast<double>(e.a) == r.value;
    case Kind::TokenSet: return e.a == r.id && e.real == r.value;
    default: return false;
  }
}

std::string json_text(const std::string &s) {
  // A JSON string that may sit inside <script>: no '<', '>' or '&' as themselves.
  std::string q = host::json_quoted(s), out;
  out.reserve(q.size());
  for (char c : q) {
    // A JSON parser reads the escape back as the same character, so the page shows the text
    // unchanged while the HTML parser finds no tag in it.
    if (c == '<') out += "\\u003c";
    else if (c == '>') out += "\\u003e";
    else if (c == '&') out += "\\u0026";
    else out += c;
  }
  return out;
}

// Prints with fixed decimals and then trims: 12.50 becomes "12.5" and 3.00 becomes "3".
std::string num(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Zeros are trimmed only behind a decimal point; without this test 100 printed with no decimals
  // would shrink to "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative value can round to nothing: -0.001 with two decimals prints "-0.00", is
  // trimmed to "-0" and comes out as "0".
  return s == "-0" ? "0" : s;
}

std::string seconds(int64_t tick) { return num(static_cast<double>(tick) / host::kTicksPerSecond, 2); }

}  // namespace

const char *const kGradeRule =
    "Score: the share of checks on time, a late one counting half and a missed one or a wait "
    "that gave up nothing. A from 95 %, B from 85 %, C from 70 %, D below.";

// Negative counts show as "0:00". With 3723 whole seconds the hours are 3723 / 3600 = 1, the
// minutes 62 % 60 = 2 and the seconds 3, which gives "1:02:03".
std::string clock_text(int64_t ticks) {
  int64_t s = std::max<int64_t>(0, ticks) / host::kTicksPerSecond;
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return buf;
}

// Walks the journal once, in its own order, starting in the gate phase at tick 0. One entry starts
// at most one phase, and phases between the current one and the new one are simply skipped.
std::vector<Phase> flight_phases(const std::vector<host::Entry> &journal, int64_t end_tick) {
  std::vector<Phase> out{{kPhaseOrder[0], 0, end_tick}};
  int current = 0;
  for (const auto &e : journal) {
    for (const auto &r : kPhaseRows) {
      int i = phase_index(r.phase);
      if (i <= current || (r.after && current < phase_index(r.after)) || !row_matches(r, e)) continue;
      current = i;
      // The phase before ends on the tick where the new one begins, so the stretches join without
      // gaps; the last one keeps end_tick as its end.
      out.back().to = e.tick;
      out.push_back({r.phase, e.tick, end_tick});
      break;
    }
  }
  // When two phases start on the same tick the earlier one has no length and is dropped, as is one
  // that starts on end_tick itself. The remaining stretches still join.
  std::erase_if(out, [](const Phase &p) { return p.to <= p.from; });
  return out;
}

std::vector<Marker> flight_markers(const std::vector<host::Entry> &journal, const sim::Phrases &phrases) {
  sim::TimelineOptions options;
  options.detail = sim::Detail::All;
  // This timeline is used just for its wording, through describe and who; its output callback
  // discards whatever it is given.
  sim::Timeline words(phrases, options, [](const std::string &) {});
  std::vector<Marker> out;
  std::map<std::string, int64_t> held;  // a spot's last press: a held button repeats each cycle
  for (const auto &e : journal) {
    switch (e.kind) {
      case Kind::Click: {
        // A left release is the other half of a press that already has its marker.
        if (static_cast<uint32_t>(e.c) == gauge::kLeftRelease) break;
        std::string spot = e.name + "|" + e.text + "|" + std::to_string(e.c);
        auto it = held.find(spot);
        // The last tick is updated for repeats too, so a hold stays one marker however long it
        // lasts. Clicks on one spot at ticks 100, 101 and 102 give a marker at 100 only, and one
        // at 105 counts as a new press.
        bool repeat = it != held.end() && e.tick - it->second <= 1;
        held[spot] = e.tick;
        if (!repeat) out.push_back({e.tick, true, "captain", words.describe(e)});
        break;
      }
      case Kind::KeyEvent:
        if (e.actor == "captain" && (e.a == host::kDialUp || e.a == host::kDialDown))
          out.push_back({e.tick, true, "captain", e.a == host::kDialUp ? "dial up" : "dial down"});
        break;
      case Kind::WindowOpen:
      case Kind::WindowClose:
        if (e.actor == "captain") out.push_back({e.tick, true, "captain", words.describe(e)});
        break;
      case Kind::Note:
        if (e.actor == "captain" && e.name == "speech") out.push_back({e.tick, true, "captain", "says: " + e.text});
        break;
      case Kind::SoundStart: {
        const std::string &w = phrases.words(e.text);
        // A sound without known words is shown by its shortened path; known words are put in curly
        // quotes.
        std::string text = w.empty() ? sim::short_voice_path(e.text) : "\u201c" + w + "\u201d";
        out.push_back({e.tick, false, words.who(e), text});
        break;
      }
      default: break;
    }
  }
  return out;
}

// Asked at 100, due at 150 and done at 170 counts 20 ticks. Done at 140, before its time, would
// give -10 and is raised to 0, which keeps -1 free to mean never done.
int64_t step_took(const Step &s) { return s.done < 0 ? -1 : std::max<int64_t>(0, s.done - std::max(s.asked, s.due)); }

Summary summarize(const FlightRecord &r, const std::vector<Phase> &phases) {
  Summary s;
  s.flight_ticks = r.end_tick;
  int64_t off = -1, on = -1;
  for (const auto &p : phases) {
    if (p.name == "pushback") off = p.from;
    if (p.name == "parked") on = p.from;
  }
  // Block time needs both phases and the right order; otherwise it keeps its -1.
  if (off >= 0 && on > off) s.block_ticks = on - off;
  int64_t up = -1, down = -1;
  for (const auto &x : r.samples)
    if (!x.on_ground) {
      // Air time runs from the first airborne sample to the last, so it is as fine as the samples
      // are, and time on the ground between two hops counts as flown.
      if (up < 0) up = x.tick;
      down = x.tick;
    }
  if (up >= 0) s.air_ticks = down - up;
  for (const auto &c : r.checks) {
    ++s.checks;
    switch (c.verdict) {
      case Verdict::OnTime: ++s.on_time; break;
      case Verdict::Late: ++s.late; break;
      case Verdict::Missed: ++s.missed; break;
      case Verdict::GaveUp: ++s.gave_up; break;
    }
  }
  for (const auto &st : r.steps) {
    ++s.steps;
    // Lateness is measured from the due time, not from when the step was asked for. With a slack
    // of 180 ticks, a step done at due + 180 is on time and one at due + 181 is late.
    if (st.done < 0) ++s.steps_missed;
    else if (st.done > st.due + kStepSlack) ++s.steps_late;
    else ++s.steps_on_time;
  }
  const int all = s.checks + s.steps;
  if (all > 0) {
    // Missed checks, missed steps and waits that gave up add nothing above but still count in the
    // divisor. Eight on time and two late out of ten give 100 * (8 + 1) / 10 = 90, a B.
    s.score = 100.0 * (s.on_time + s.steps_on_time + 0.5 * (s.late + s.steps_late)) / all;
    for (const auto &g : kGrades)
      if (s.score + 1e-9 >= g.min_percent) {
        s.grade = g.grade;
        break;
      }
  }
  return s;
}

Debrief make_debrief(const FlightRecord &r, const sim::Phrases &phrases) {
  Debrief d;
  d.record = &r;
  d.phases = flight_phases(r.journal, r.end_tick);
  d.markers = flight_markers(r.journal, phrases);
  // Must come after flight_phases, since the block time is read from the phases.
  d.summary = summarize(r, d.phases);
  for (const auto &c : r.checks)
    if (c.verdict != Verdict::OnTime) d.problems.push_back(&c);
  // A stable sort, so checks due on the same tick stay in the record's order.
  std::stable_sort(d.problems.begin(), d.problems.end(), [](const Check *a, const Check *b) { return a->due < b->due; });
  for (const auto &st : r.steps) d.slowest.push_back(&st);
  // A step never done ranks as the longest. step_took alone would return -1 for it and put it
  // last.
  auto took = [](const Step *s) { return s->done < 0 ? INT64_MAX : step_took(*s); };
  std::stable_sort(d.slowest.begin(), d.slowest.end(), [&](const Step *a, const Step *b) { return took(a) > took(b); });
  if (d.slowest.size() > 5) d.slowest.resize(5);
  return d;
}

std::string chart_json(const Debrief &d) {
  const FlightRecord &r = *d.record;
  std::string j = "{\"end\":" + seconds(r.end_tick) + ",\"profile\":{";
  // Each series keeps only the samples where it changes (and their neighbours): the line drawn
  // between them is the same, and a long cruise costs a few points instead of thousands.
  auto series = [&](const char *name, auto value, int decimals) {
    // The opening brace of the profile is the last character only before the first series; later
    // ones follow a closing bracket and need the comma.
    j += std::string(j.back() == '{' ? "" : ",") + "\"" + name + "\":[";
    const auto &s = r.samples;
    bool first = true;
    for (size_t i = 0; i < s.size(); ++i) {
      double v = value(s[i]);
      // The tests for first and last come before the neighbours are read, which keeps both indexes
      // inside the vector. Values 0, 0, 0, 500, 500 keep the first, third, fourth and fifth points
      // and drop the second.
      bool keep = i == 0 || i + 1 == s.size() || value(s[i - 1]) != v || value(s[i + 1]) != v;
      if (!keep) continue;
      j += std::string(first ? "" : ",") + "[" + seconds(s[i].tick) + "," + num(v, decimals) + "]";
      first = false;
    }
    j += "]";
  };
  series("altitude", [](const Sample &s) { return s.altitude_ft; }, 0);
  series("airspeed", [](const Sample &s) { return s.airspeed_kt; }, 1);
  series("vertical", [](const Sample &s) { return s.vertical_speed; }, 2);
  series("flaps", [](const Sample &s) { return static_cast<double>(s.flaps); }, 0);
  series("gear", [](const Sample &s) { return s.gear_down ? 1.0 : 0.0; }, 0);
  j += "},\"phases\":[";
  for (size_t i = 0; i < d.phases.size(); ++i)
    j += std::string(i ? "," : "") + "{\"name\":" + json_text(d.phases[i].name) + ",\"from\":" +
         seconds(d.phases[i].from) + ",\"to\":" + seconds(d.phases[i].to) + "}";
  j += "],\"markers\":[";
  for (size_t i = 0; i < d.markers.size(); ++i) {
    const Marker &m = d.markers[i];
    j += std::string(i ? "," : "") + "{\"t\":" + seconds(m.tick) + ",\"captain\":" + (m.captain ? "true" : "false") +
         ",\"who\":" + json_text(m.who) + ",\"text\":" + json_text(m.text) + "}";
  }
  j += "],\"problems\":[";
  for (size_t i = 0; i < d.problems.size(); ++i) {
    const Check &c = *d.problems[i];
    // A late check is placed where it finally came, and one that never came where it was due.
    j += std::string(i ? "," : "") + "{\"t\":" + seconds(c.at >= 0 ? c.at : c.due) + ",\"verdict\":" +
         json_text(verdict_name(c.verdict)) + ",\"text\":" + json_text(c.what) + "}";
  }
  j += "]}";
  return j;
}

}  // namespace live
