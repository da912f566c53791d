/*
 * Builds the debrief page as one string of HTML. The small builders each turn one part of a
 * Debrief into finished markup, escaping text as they put it in, and report_html() splices their
 * results into the template by placeholder name. Since nothing is escaped at the splice, a new
 * builder must hand over markup that is ready to stand. write_report() renders the whole page
 * before it touches the disk.
 */
#include "live/report.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "assets/panelgen/bmp.h"
#include "host/host.h"
#include "sim/timeline.h"

namespace live {

// The declarations need extern because a const at namespace scope is otherwise private to its own
// source file. An empty kChartJs is how a build without the chart library is recognised.
extern const char *const kReportTemplate;
extern const char *const kChartJs;

namespace {

std::string esc(const std::string &s) { return html_escaped(s); }

// Only the text is escaped. cls goes into the attribute as it stands, so it must be a fixed word,
// and an empty one leaves the attribute out.
std::string td(const std::string &cls, const std::string &text) {
  return "<td" + (cls.empty() ? "" : " class=\"" + cls + "\"") + ">" + esc(text) + "</td>";
}

// The class "grade" goes on the card itself; any other class goes on the value, so card("late",
// "2", "late") marks only the 2.
std::string card(const std::string &label, const std::string &value, const std::string &cls = "") {
  return "<div class=\"card" + (cls == "grade" ? std::string(" grade") : "") + "\"><b>" + esc(label) + "</b><span" +
         (cls.empty() || cls == "grade" ? "" : " class=\"" + cls + "\"") + ">" + esc(value) + "</span></div>";
}

// Dividing as double keeps the fraction, so two and a half seconds of ticks read "2.5 s".
std::string seconds_words(int64_t ticks) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(ticks) / host::kTicksPerSecond);
  return buf;
}

std::string summary_html(const Debrief &d) {
  const Summary &s = d.summary;
  std::string h = "<div class=\"cards\">";
  h += card("flight time", clock_text(s.flight_ticks));
  // A negative block or air time means there is none to show, so its card is left out and not
  // printed as zero.
  if (s.block_ticks >= 0) h += card("block time", clock_text(s.block_ticks));
  if (s.air_ticks >= 0) h += card("air time", clock_text(s.air_ticks));
  h += card("checks on time", std::to_string(s.on_time) + " of " + std::to_string(s.checks), "ok");
  h += card("late", std::to_string(s.late), s.late ? "late" : "");
  // Waits that gave up are added to the missed: 2 missed and 1 given up show as 3. The class is
  // set only for a count above zero, so a clean flight has no marked card here.
  h += card("missed", std::to_string(s.missed + s.gave_up), s.missed + s.gave_up ? "missed" : "");
  if (s.steps > 0) {
    h += card("steps on time", std::to_string(s.steps_on_time) + " of " + std::to_string(s.steps), "ok");
    h += card("steps late", std::to_string(s.steps_late), s.steps_late ? "late" : "");
    h += card("steps missed", std::to_string(s.steps_missed), s.steps_missed ? "missed" : "");
  }
  char score[32];
  std::snprintf(score, sizeof score, "%.1f %%", s.score);
  // Without a grade the score is not shown either, and the rule below says why there is none.
  h += card("grade", s.grade.empty() ? "none" : s.grade + "  (" + score + ")", "grade");
  h += "</div>";
  h += "<p class=\"rule\" id=\"grade-rule\">" +
       esc(s.grade.empty() ? std::string("Not graded: the flight had no checks.") : std::string(kGradeRule)) + "</p>";
  if (s.gave_up > 0)
    h += "<p class=\"rule\">" + esc(std::to_string(s.gave_up) + (s.gave_up == 1 ? " wait" : " waits") +
                                    " gave up (counted as missed).") + "</p>";
  return h;
}

// Returns early with one sentence when there are no problems, so no empty table is drawn.
std::string problems_html(const Debrief &d) {
  std::string h = "<h2>What went wrong</h2>";
  if (d.problems.empty()) return h + "<p class=\"none\">Nothing: every check held on time.</p>";
  h += "<table><thead><tr><th>due</th><th>verdict</th><th>expected</th><th>what happened instead</th>"
       "<th>line</th></tr></thead><tbody>";
  for (const Check *c : d.problems) {
    std::string instead;
    switch (c->verdict) {
      case Verdict::Late:
        instead = "it came at " + clock_text(c->at) + ", " + seconds_words(c->at - c->due) + " late";
        break;
      case Verdict::GaveUp: instead = "the wait gave up: " + c->why; break;
      default: instead = c->why; break;
    }
    // The row's class is written unescaped, so it must stay a plain word; a wait that gave up gets
    // a fixed one in place of its verdict's name.
    std::string cls = c->verdict == Verdict::GaveUp ? "gaveup" : verdict_name(c->verdict);
    h += "<tr class=\"" + cls + "\">" + td("t", clock_text(c->due)) + td("v", verdict_name(c->verdict)) +
         "<td><code>" + esc(c->what) + "</code></td>" + td("", instead) + td("where", c->where) + "</tr>";
  }
  return h + "</tbody></table>";
}

// With no steps the whole section goes, heading included. A negative done marks a step never done:
// it reads "never" and its duration stays blank, so step_took() is asked only about finished
// steps.
std::string steps_html(const Debrief &d) {
  if (d.slowest.empty()) return "";
  std::string h = "<section id=\"steps\"><h2>The slowest steps</h2><table><thead><tr><th>the day's own time</th>"
                  "<th>step</th><th>done</th><th>took</th></tr></thead><tbody>";
  for (const Step *s : d.slowest)
    h += "<tr>" + td("t", clock_text(s->due)) + "<td><code>" + esc(s->text) + "</code></td>" +
         td("t", s->done < 0 ? "never" : clock_text(s->done)) +
         td("t", s->done < 0 ? "" : seconds_words(step_took(*s))) + "</tr>";
  return h + "</tbody></table></section>";
}

// The details element keeps this long list folded until the reader opens it.
std::string events_html(const Debrief &d) {
  std::string h = "<details><summary>Every action and call (" + std::to_string(d.markers.size()) +
                  ")</summary><table><thead><tr><th>time</th><th>who</th><th>what</th></tr></thead><tbody>";
  for (const Marker &m : d.markers)
    h += std::string("<tr") + (m.captain ? " class=\"captain\"" : "") + ">" + td("t", sim::format_time(m.tick)) +
         td("", m.who) + td("", m.text) + "</tr>";
  return h + "</tbody></table></details>";
}

// The line is joined first and escaped once at the end, which covers the record's own text. The
// record pointer must not be null.
std::string meta_html(const Debrief &d) {
  const FlightRecord &r = *d.record;
  std::string m = "Flown " + r.flown_at + " \u00b7 " + r.scenario + " \u00b7 " +
                  (r.stopped ? "stopped at " : "ended at ") + clock_text(r.end_tick);
  return esc(m);
}

}  // namespace

// The reason is written only on failure, and a null why is accepted.
bool report_available(std::string *why) {
  if (kChartJs[0] != '\0') return true;
  if (why) *why = "this build has no chart library (install Debian's libjs-chart.js, then configure and build again)";
  return false;
}

// Each character is read once, so the ampersand of an entity just written is not escaped again.
// Text passed through twice would be: "<" becomes "&lt;" and then "&amp;lt;".
std::string html_escaped(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string report_html(const Debrief &d, const std::string &replay) {
  std::string why;
  if (!report_available(&why)) throw std::runtime_error(why);
  // The values are ready to insert. "replay" is markup or nothing, while "replay-url" is a quoted
  // string in both cases, two bare quote marks when there is no address.
  const std::vector<std::pair<std::string, std::string>> fill = {
      {"title", esc(d.record->title)},  {"meta", meta_html(d)},         {"summary", summary_html(d)},
      {"problems", problems_html(d)},   {"steps", steps_html(d)},       {"events", events_html(d)},
      {"data", chart_json(d)},          {"chartjs", kChartJs},
      {"replay", replay.empty() ? std::string()
                                : " <a id=\"replay\" href=\"" + esc(replay) +
                                      "\" title=\"the cockpit as it was at any moment of this flight\">Replay this flight</a>"},
      {"replay-url", replay.empty() ? "\"\"" : host::json_quoted(replay)},
  };
  // One pass over the template: what is filled in is never read for placeholders again.
  const std::string t = kReportTemplate;
  std::string out;
  out.reserve(t.size() + std::strlen(kChartJs) + 65536);
  size_t i = 0;
  while (i < t.size()) {
    // In "a{{title}}b" open is 1, close is 8, the name is the 5 characters from 3, and the scan
    // goes on at 10. An opening pair without a closing one ends the loop, and the rest is copied
    // as it is.
    size_t open = t.find("{{", i);
    if (open == std::string::npos) break;
    size_t close = t.find("}}", open + 2);
    if (close == std::string::npos) break;
    out.append(t, i, open - i);
    const std::string name = t.substr(open + 2, close - open - 2);
    bool known = false;
    for (const auto &[key, value] : fill)
      if (key == name) {
        out += value;
        known = true;
        break;
      }
    // An unknown placeholder is copied with its braces, so a misspelt name shows on the page.
    if (!known) out.append(t, open, close + 2 - open);
    i = close + 2;
  }
  out.append(t, i, std::string::npos);
  return out;
}

// No replay address is passed, so a page written to disk carries no replay link. If rendering
// throws, the file at path has not been touched.
void write_report(const std::string &path, const Debrief &d) {
  const std::string page = report_html(d);
  std::string error;
  if (!picture::write_file(path, std::vector<uint8_t>(page.begin(), page.end()), &error))
    throw std::runtime_error(error);
}

}  // namespace live
