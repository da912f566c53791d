// The debrief as one page that opens anywhere: the template (live/report.html) filled with the
// summary, what went wrong and every action and call, each text escaped, and the chart's data
// and Chart.js (Debian's libjs-chart.js, compiled in) inlined, so nothing is fetched.
#pragma once

#include <string>

#include "live/debrief.h"

namespace live {

// Whether this build carries the chart library; says why not in *why.
bool report_available(std::string *why);

// Text made safe to stand anywhere in a page's body or an attribute.
std::string html_escaped(const std::string &text);

// The whole page. Throws std::runtime_error when the build has no chart library. With
// `replay` (the address of the flight's replay, "/replay?flight=N"), a marker clicked opens
// the replay at its moment, and the page links to it.
std::string report_html(const Debrief &d, const std::string &replay = "");
// The page written beside `path` and renamed onto it. Throws std::runtime_error.
void write_report(const std::string &path, const Debrief &d);

}  // namespace live
