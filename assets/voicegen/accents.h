// English with an accent, for festival's voices: after festival has found how each word is
// said, some of its sounds are replaced by those a speaker of another language tends to put in
// their place ("the" said "ze", "ship" said "sheep"). The words stay festival's own, so they
// stay English to a listener; the substitutions carry the accent.
#pragma once

#include <string>

namespace voicegen {

// The accent's substitutions as a Scheme list for festival (("th" "s") ...), "" for an accent
// that is not known. Names: "es", "fr", "de", "uk".
std::string accent_phones(const std::string &accent);

// The festival script lines that define the hook which applies `tarvox_accent` to an
// utterance's sounds (once, at the top of a script).
const char *accent_hook_scheme();

}  // namespace voicegen
