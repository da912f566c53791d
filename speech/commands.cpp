#include "speech/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <iterator>

namespace speech {

namespace {

// Words outside the commands: short common words that together cover most English sounds, so
// that speech outside the grammar finds a cheaper path through them than through a command.
constexpr const char *kFillers[] = {
    "a",    "the",   "of",   "to",   "and",   "in",   "is",    "it",   "you",  "that", "was", "for", "right",
    "are",  "with",  "as",   "his",  "they",  "be",   "at",    "have", "this", "from", "or",  "had",
    "by",   "but",   "what", "some", "we",    "can",  "out",   "were", "all",  "there", "when", "use",
    "how",  "said",  "each", "she",  "which", "do",   "their", "time", "if",   "will", "way", "many",
    "then", "would", "like", "so",   "her",   "make", "see",   "him",  "look", "more", "day", "could",
    "come", "did",   "sound", "no",  "most",  "people", "my",  "over", "know", "water", "than", "call",
    "who",  "may",   "been", "now",  "find",  "long", "thing", "new",  "good", "year", "much", "just",
};

// Phrases that are no command yet lie next to one: the other way of a toggle or lever where only
// one way is a command, other checklists, the radio's own words, callouts, requests the company
// does not take. The grammar holds them so that a phrase outside the commands finds its own
// path, not the nearest command's ("gear up" heard as "gear down"); heard, they are refused.
constexpr const char *kNeighbours[] = {
    // The other way of a command.
    "gear up", "landing gear up", "landing gear down",
    "flaps up", "flaps down", "flaps one", "flaps five", "flaps ten", "flaps fifteen", "flaps twenty",
    "flaps twenty five", "flaps thirty",
    "ignition off", "continuous ignition off", "weather radar off", "seat belt signs on",
    "landing lights on", "landing lights off", "taxi lights on",
    "stop engines", "stop engine", "engine shutdown", "shut down engines", "engine stop",
    "ground stop", "ground hold", "ramp stand by", "ramp hold", "brakes set", "brakes released",
    // Checklists that are not buttons.
    "after start checklist", "after takeoff checklist", "after landing checklist", "climb checklist",
    "cruise checklist", "parking checklist", "secure checklist", "checklist complete",
    // The radio's words and callouts.
    "roger", "roger that", "stand by", "stand by one", "say again", "wilco", "affirmative", "negative",
    "copy", "copy that", "unable", "disregard", "thank you", "okay",
    "go around", "positive rate", "rotate", "v one", "eighty knots", "takeoff thrust", "set takeoff thrust",
    "cleared for takeoff", "cleared to land", "line up and wait",
    // Requests the company does not take.
    "request taxi", "request pushback", "request start", "request clearance", "request fuel",
    "request catering", "request water", "request ground power",
    // ... and things for the cabin the company is not asked for on this radio.
    "request coffee", "request tea", "request snacks", "request drinks", "request newspapers",
};

// The commands whose opposite they must never be taken for, nor be taken for it: the other way
// of a lever, switch or sign, the other end of the same checklist, the other answer to the crew.
// The opposite may be a command too ("ground stand by").
constexpr std::pair<const char *, const char *> kOpposites[] = {
    {"gear down", "gear up | landing gear up"},
    {"ignition on", "ignition off | continuous ignition off"},
    {"continuous ignition", "continuous ignition off | ignition off"},
    {"weather radar on", "weather radar off"},
    {"seat belt signs off", "seat belt signs on"},
    {"start engines", "stop engines | stop engine | shut down engines"},
    {"engine start", "engine stop | engine shutdown"},
    {"before start checklist", "after start checklist"},
    {"before takeoff checklist", "after takeoff checklist"},
    {"landing checklist", "after landing checklist"},
    {"ramp go ahead", "ramp stand by | ramp hold"},
    {"ground go ahead", "ground stand by | ground stop | ground hold"},
    {"ground stand by", "ground go ahead"},
};

}  // namespace

std::string opposites_of(const std::string &command) {
  for (const auto &[c, o] : kOpposites)
    if (command == c) return o;
  return "";
}

std::string phrase_grammar(const std::string &phrases, const GrammarTuning &tuning) {
  std::string g = "#JSGF V1.0;\ngrammar phrase;\n";
  if (!tuning.fillers) return g + "public <said> = " + phrases + ";\n";
  g += "public <said> = [<filler>] (" + phrases + ") [<filler>];\n<filler> = ";
  for (size_t i = 0; i < std::size(kFillers) && i < tuning.fillers; ++i) g += (i ? " | " : "") + std::string(kFillers[i]);
  return g + ";\n";
}

const std::vector<SpokenCommand> &spoken_commands() {
  static const std::vector<SpokenCommand> commands = {
      // The control bar's phase buttons.
      {"preflight checklist", "deckbar", "PF"},
      {"before start checklist", "deckbar", "BS"},
      {"before taxi checklist", "deckbar", "BTX"},
      {"before takeoff checklist", "deckbar", "BTO"},
      {"takeoff", "deckbar", "T/AT"},
      {"start engines", "deckbar", "ES"},
      {"engine start", "deckbar", "ES"},
      {"descent checklist", "deckbar", "DS"},
      {"approach checklist", "deckbar", "APP"},
      {"landing checklist", "deckbar", "LDG"},
      {"shutdown checklist", "deckbar", "SH"},
      // The command dial's next step: the first officer reads on, or acts on the next item.
      {"check", "", ""},
      {"checked", "", ""},
      {"next", "", ""},
      // ... and as pilots say them around the one word.
      {"next item", "", ""},
      {"next please", "", ""},
      {"check complete", "", ""},
      // The first officer's orders (FO COMMANDS). The toggles toggle, whichever way they are said.
      {"gear down", "fopanel", "GEAR DN"},
      {"ignition on", "fopanel", "CONT"},
      {"continuous ignition", "fopanel", "CONT"},
      {"ignition normal", "fopanel", "CONT"},
      {"engine anti ice on", "fopanel", "EAI"},
      {"engine anti ice off", "fopanel", "EAI"},
      {"wing anti ice on", "fopanel", "WAI"},
      {"wing anti ice off", "fopanel", "WAI"},
      {"weather radar on", "fopanel", "WX RAD"},
      {"your controls", "fopanel", "CONTROL"},
      {"my controls", "fopanel", "CONTROL"},
      {"turbulence", "fopanel", "TURB"},
      {"seat belt signs off", "fopanel", "TURB"},
      {"raw data", "fopanel", "RAW DATA"},
      {"sick passenger", "fopanel", "SICK PAX"},
      {"window damaged checklist", "fopanel", "WINDOW DAMAGED CHECKLIST"},
      // The ground crew and the ramp.
      {"ground go ahead", "gatecall", "GO AHEAD"},
      {"ground stand by", "gatecall", "STANDBY"},
      {"ready for pushback", "groundops", "CONTACT GROUND"},
      {"ramp go ahead", "rampagent", "GO AHEAD"},
      // Requests to the company on its radio.
      {"request crew meals", "companyradio", "CRW MLS"},
      {"request cups", "companyradio", "CUPS"},
      {"request pills", "companyradio", "PILL"},
      {"request meals", "companyradio", "MLS"},
      {"request blankets", "companyradio", "BLKTS"},
      {"request seat bottom", "companyradio", "SEAT BTM"},
      {"request seat back", "companyradio", "SEAT BACK"},
      {"request entertainment system", "companyradio", "IFE"},
  };
  return commands;
}

const SpokenCommand *command_for(const std::string &heard) {
  for (const auto &c : spoken_commands())
    if (heard == c.words) return &c;
  // A breath or a click where the talk key is pressed or let go, or the hiss of an "s" that
  // starts the words, is often heard as one short filler word before or after the command
  // ("a next", "it start engines"): the command still stands. More than one filler is speech
  // that is no command. (The price: a sentence heard as "the weather radar on" is taken too.)
  const size_t space = heard.find(' '), last = heard.rfind(' ');
  if (space == std::string::npos) return nullptr;
  const std::string first_word = heard.substr(0, space), last_word = heard.substr(last + 1);
  auto filler = [](const std::string &w) {
    for (const char *f : kFillers)
      if (w == f) return true;
    return false;
  };
  for (const auto &c : spoken_commands()) {
    if (filler(first_word) && heard.compare(space + 1, std::string::npos, c.words) == 0) return &c;
    if (filler(last_word) && heard.compare(0, last, c.words) == 0) return &c;
  }
  return nullptr;
}

const SpokenCommand *command_among_fillers(const std::string &heard) {
  std::vector<std::string> words;
  for (size_t at = 0; at < heard.size();) {
    size_t end = heard.find(' ', at);
    if (end == std::string::npos) end = heard.size();
    if (end > at) words.push_back(heard.substr(at, end - at));
    at = end + 1;
  }
  auto filler = [](const std::string &w) {
    for (const char *f : kFillers)
      if (w == f) return true;
    return false;
  };
  size_t from = 0, to = words.size();
  while (from < to && filler(words[from])) ++from;
  while (to > from && filler(words[to - 1])) --to;
  std::string core;
  for (size_t i = from; i < to; ++i) core += (core.empty() ? "" : " ") + words[i];
  for (const auto &c : spoken_commands())
    if (core == c.words) return &c;
  return nullptr;
}

std::string command_grammar(const GrammarTuning &tuning) {
  std::string g = std::string("#JSGF V1.0;\ngrammar captain;\npublic <said> = <command>") +
                  (tuning.fillers ? " | <other>" : "") +
                  (tuning.neighbours ? " | <neighbour>" : "") + ";\n<command> = ";
  bool first = true;
  for (const auto &c : spoken_commands()) {
    g += (first ? "" : " | ") + std::string(c.words);
    first = false;
  }
  g += ";\n";
  if (tuning.neighbours) {
    g += "<neighbour> = ";
    first = true;
    for (const char *n : kNeighbours) {
      g += (first ? "" : " | ") + std::string(n);
      first = false;
    }
    g += std::string(tuning.fillers ? " | request <filler>" : "");
    if (tuning.request_sounds > 0) g += " | request <sound>+";  // the words: extra_pronunciations
    g += ";\n";
    if (tuning.request_sounds > 0) {
      char w[48];
      std::snprintf(w, sizeof w, "/%.9f/ ", tuning.request_sounds);
      g += "<sound> = ";
      bool one = true;
      for (const auto &[word, phone] : sound_words()) g += (one ? "" : " | ") + std::string(w) + word, one = false;
      g += ";\n";
    }
  }
  if (!tuning.fillers) return g;
  g += "<filler> = ";
  first = true;
  auto weight_of = [](double w) {
    // The grammar's weights are plain decimals ("/0.00001/").
    char b[48];
    std::snprintf(b, sizeof b, "%.12f", w);
    std::string s = b;
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return "/" + s + "/ ";
  };
  const std::string weight = tuning.filler_weight == 1 ? "" : weight_of(tuning.filler_weight);
  for (size_t i = 0; i < std::size(kFillers) && i < tuning.fillers; ++i) {
    g += (first ? "" : " | ") + weight + std::string(kFillers[i]);
    first = false;
  }
  g += ";\n<other> = <filler>+;\n";
  return g;
}

std::vector<std::string> grammar_words(const GrammarTuning &tuning) {
  std::vector<std::string> words;
  auto add = [&](const std::string &phrase) {
    std::istringstream in(phrase);
    for (std::string w; in >> w;)
      if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  };
  for (const auto &c : spoken_commands()) add(c.words);
  if (tuning.neighbours)
    for (const char *n : kNeighbours) add(n);
  for (size_t i = 0; i < std::size(kFillers) && i < tuning.fillers; ++i) add(kFillers[i]);
  return words;
}

std::string said_text(const SpokenCommand *said) {
  return said ? "says \"" + std::string(said->words) + "\"" : "not understood";
}

std::vector<std::pair<std::string, std::string>> sound_words() {
  static const char *const kPhones[] = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY",
                                        "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M",  "N",  "NG", "OW", "OY",
                                        "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};
  std::vector<std::pair<std::string, std::string>> out;
  for (const char *p : kPhones) {
    std::string w = std::string("sound_") + p;
    for (auto &c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.push_back({w, p});
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> extra_pronunciations(const GrammarTuning &tuning) {
  std::vector<std::pair<std::string, std::string>> words = {
      {"preflight", "P R IY F L AY T"}, {"pushback", "P UH SH B AE K"}, {"wilco", "W IH L K OW"}};
  if (tuning.request_sounds > 0 && tuning.neighbours)
    for (auto &w : sound_words()) words.push_back(std::move(w));
  return words;
}

}  // namespace speech
