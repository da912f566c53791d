/*
 * Turns the logbook database into two HTML pages: a table of the flights kept, and the debrief of
 * one of them. Each call opens the database for reading, builds the whole page as one string and
 * closes the database on return, so calls share no state. Errors from opening the logbook pass
 * through to the caller.
 */
#include "live/logbook_page.h"

#include <filesystem>

#include "live/debrief.h"
#include "live/logbook.h"
#include "live/report.h"

namespace live {

std::string logbook_page(const std::string &path) {
  std::string rows;
  std::error_code ec;
  size_t count = 0;
  // A logbook that does not exist yet is no error here: the page is still made, with 0 flights and
  // an empty table.
  if (std::filesystem::exists(path, ec)) {
    Logbook book(path, Logbook::Access::Read);
    const auto flights = book.list();
    count = flights.size();
    // The walk goes backwards because the page promises the newest first, so it relies on list()
    // giving the oldest first.
    for (auto it = flights.rbegin(); it != flights.rend(); ++it) {
      const std::string id = std::to_string(it->id);
      // With 5 checks of which 2 were not on time this reads "3 of 5 on time".
      const std::string checks = it->checks == 0 ? "none"
                                                 : std::to_string(it->checks - it->not_on_time) + " of " +
                                                       std::to_string(it->checks) + " on time";
      rows += "<tr><td class=\"n\">" + id + "</td><td>" + html_escaped(it->flown_at) + "</td><td><a href=\"/logbook/" + id +
              "\">" + html_escaped(it->title) + "</a> <a class=\"replay\" href=\"/replay?flight=" + id +
              "\">replay</a></td><td class=\"n\">" + clock_text(it->end_tick) +
              (it->stopped ? " (stopped)" : "") + "</td><td class=\"g\">" +
              html_escaped(it->grade.empty() ? "-" : it->grade) + "</td><td>" + checks + "</td></tr>\n";
    }
  }
  // The policy allows inline style and nothing else to load or run, so a script or picture added
  // to this page stays blocked until the policy names it.
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
         "<title>Logbook</title><style>"
         "body{font:15px/1.45 'DejaVu Sans',system-ui,sans-serif;color:#1d2733;margin:24px 28px}"
         "h1{font-size:22px}table{border-collapse:collapse;min-width:60%}"
         "th,td{text-align:left;padding:4px 10px;border-bottom:1px solid #d5dce4}"
         "th{color:#5b6878;font-weight:normal;font-size:12px;text-transform:uppercase}"
         "td.n{font-variant-numeric:tabular-nums}td.g{font-weight:bold}p{color:#5b6878}"
         "</style></head><body><h1>Logbook</h1><p>" +
         std::to_string(count) + (count == 1 ? " flight" : " flights") + " kept in " + html_escaped(path) +
         "; the newest first. Open one for its debrief, or replay it in the cockpit.</p>"
         "<table id=\"flights\"><thead><tr><th>no.</th><th>flown (UTC)</th><th>flight</th><th>time</th><th>grade</th>"
         "<th>checks</th></tr></thead><tbody>\n" +
         rows + "</tbody></table></body></html>\n";
}

std::string logbook_debrief(const std::string &path, int64_t id, const sim::Phrases &phrases) {
  Logbook book(path, Logbook::Access::Read);
  auto record = book.load(id);
  if (!record) return "";
  // A flight kept with what flies it again can be replayed.
  return report_html(make_debrief(*record, phrases), record->build.empty() ? "" : "/replay?flight=" + std::to_string(id));
}

}  // namespace live
