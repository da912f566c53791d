#include "lists.h"

namespace opsterm {

// Indexed by `callsign`.
constexpr const char *const kCallsigns[kCallsignCount] = {
    "AAL", "AAR", "ACA", "AFR", "ANZ", "BAW", "CLX", "CPA", "DAL", "DLH", "ELY", "EVA", "IDA",
    "JAL", "KAL", "KLM", "MAS", "NWA", "OHK", "QFA", "ROT", "SAA", "SAS", "THA", "UAL", "VIR"};

// Indexed by `padest`; the stepper also reaches 72, which has no entry.
constexpr const char *const kDestinations[kDestinationCount] = {
    "Amsterdam",   "Athens",      "Atlanta",     "Auckland",    "Bali",        "Bangkok",
    "Berlin",      "Boston",      "Brisbane",    "Brussels",    "Bucharest",   "Buenos",
    "Calgary",     "Capetown",    "Chicago",     "Christchrch", "Cincinnati",  "Cologne",
    "Copenhagen",  "Curacao",     "Denver",      "Frankfurt",   "Hamburg",     "Hong Kong",
    "Honolulu",    "Houston",     "Istanbul",    "Johannesbrg", "Kuala Lumpr", "Las Vegas",
    "Lisbon",      "London",      "LA",          "Luxembourg",  "Madrid",      "Manchester",
    "Manila",      "Melbourne",   "Mexico City", "Miami",       "Montreal",    "Moscow",
    "Mumbai",      "Munich",      "New Delhi",   "New York",    "Oporto",      "Osaka",
    "Oslo",        "Paris",       "Plaisance",   "Portland",    "Recife",      "Reno",
    "Rio",         "Rome",        "St Denis",    "SFO",         "Sao Paolo",   "Seattle",
    "Seoul",       "Singapore",   "St Maarten",  "Stockholm",   "Sydney",      "Tel Aviv",
    "Tokyo",       "Toronto",     "Vancouver",   "Vienna",      "Zurich",      "-----"};

}  // namespace opsterm
