/*
 * Gives each outcome of a flight its verdict. A pass is on time and a failed wait gave up; for
 * other failures judge finds the scenario line and has came_at search the journal for a match
 * after the deadline, which makes the check late, or missed when there is none. The journal must
 * be in tick order and reach past the deadline for a late match to be found.
 */
#include "live/checks.h"

#include <algorithm>
#include <map>

#include "sim/condition_match.h"
#include "sim/names.h"

namespace live {

namespace {

using sim::Condition;

// The first tick after `due` at which the condition came to hold, looking from `from`; -1 when
// it never did. An event counts its repeats from `from`, as the runner counted them.
int64_t came_at(const Condition &c, int64_t from, int64_t due, const std::vector<host::Entry> &journal) {
  // A negated condition has no moment of arrival to look for, so its failure ends as missed.
  if (c.negate) return -1;
  auto begin = std::lower_bound(journal.begin(), journal.end(), from,
                                [](const host::Entry &e, int64_t t) { return e.tick < t; });
  int seen = 0;
  std::map<std::string, std::pair<std::string, int>> typing;  // actor: keys down so far, ups
  std::map<std::string, int> downs;
  for (auto it = begin; it != journal.end(); ++it) {
    const host::Entry &e = *it;
    bool hit = false;
    switch (c.kind) {
      case Condition::Sound:
      case Condition::Key:
      case Condition::Click:
      case Condition::WindowEvent:
        hit = sim::event_matches(c, e, c.text);
        break;
      case Condition::Keys:
        if (e.kind == host::Kind::Keystroke) {
          auto &t = typing[e.actor];
          // Bit 2 of b marks a key going up; a key going down adds its name to what the actor has
          // typed.
          if (e.b & 2) ++t.second;
          else {
            t.first += sim::vk_name(e.a);
            ++downs[e.actor];
          }
          // A stroke is complete once the ups equal the downs: two keys held together are compared
          // at the second up, while a key released before the next goes down is compared alone.
          // The actor's state is then cleared for the next stroke.
          if (t.second >= downs[e.actor]) {
            hit = sim::fold(t.first) == sim::fold(c.text) && sim::by_matches(c.by, e);
            typing.erase(e.actor);
            downs.erase(e.actor);
          }
        }
        break;
      case Condition::Crew:
        hit = e.kind == host::Kind::CrewWrite && e.name == c.text && sim::compare(static_cast<double>(e.a), c.op, c.value);
        break;
      case Condition::Token:
        hit = e.kind == host::Kind::TokenSet && static_cast<uint32_t>(e.a) == c.id && sim::compare(e.real, c.op, c.value);
        break;
      case Condition::WindowState:
        hit = e.kind == (c.open ? host::Kind::WindowOpen : host::Kind::WindowClose) &&
              (c.text.empty() ? static_cast<uint32_t>(e.a) == c.id : e.name == c.text);
        break;
    }
    if (!hit) continue;
    if (c.is_event()) {
      // Matches before the deadline count towards the repeats, but the one returned must come
      // after it: for 3 times and due 30, matches at 10, 20 and 40 give 40.
      if (++seen >= c.times && e.tick > due) return e.tick;
    } else if (e.tick > due) {
      return e.tick;
    }
  }
  return -1;
}

}  // namespace

std::vector<Check> judge(const sim::Scenario &scenario, const std::vector<sim::Outcome> &outcomes,
                         const std::vector<host::Entry> &journal) {
  std::map<std::string, const sim::Line *> lines;
  // The map points into the scenario, and when two lines share a place the later one wins.
  for (const auto &l : scenario.lines) lines[l.where()] = &l;
  std::vector<Check> out;
  for (const auto &o : outcomes) {
    Check k;
    k.where = o.where;
    k.what = o.what;
    k.due = o.tick;
    k.why = o.why;
    auto found = lines.find(o.where);
    const sim::Line *line = found == lines.end() ? nullptr : found->second;
    if (o.passed) {
      k.verdict = Verdict::OnTime;
    } else if (line && line->command.kind == sim::Command::WaitUntil) {
      k.verdict = Verdict::GaveUp;
    } else {
      // A timed expectation is looked for from its line's own time; any other, from the start.
      const sim::Command &c = line ? line->command : sim::Command{};
      // An outcome at tick 500 with 120 ticks allowed is searched from 380. Negative ticks mean no
      // time limit was given.
      int64_t from = line && c.ticks >= 0 ? o.tick - c.ticks : 0;
      k.at = line ? came_at(c.cond, from, o.tick, journal) : -1;
      k.verdict = k.at >= 0 ? Verdict::Late : Verdict::Missed;
    }
    out.push_back(std::move(k));
  }
  return out;
}

const char *verdict_name(Verdict v) {
  switch (v) {
    case Verdict::OnTime: return "on time";
    case Verdict::Late: return "late";
    case Verdict::Missed: return "missed";
    case Verdict::GaveUp: return "gave up";
  }
  return "?";
}

// Compares against verdict_name, so both directions share one set of words. An unknown name leaves
// *v untouched.
bool verdict_from_name(const std::string &name, Verdict *v) {
  for (Verdict x : {Verdict::OnTime, Verdict::Late, Verdict::Missed, Verdict::GaveUp})
    if (name == verdict_name(x)) {
      *v = x;
      return true;
    }
  return false;
}

}  // namespace live
