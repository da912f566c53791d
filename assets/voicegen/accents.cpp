#include "assets/voicegen/accents.h"

#include <cstring>

namespace voicegen {

namespace {

// Each accent: pairs of festival's US English sounds (the radio phone set), the sound as
// festival would say it, then the sound said instead.
struct Accent {
  const char *name;
  const char *swaps;
};

constexpr Accent kAccents[] = {
    // Spanish: no short i or u, b for v, s for z, d for the voiced th, y for j, one open a.
    {"es", "uh uw  v b  z s  dh d  jh y  ae aa  ey eh"},
    // French: s and z for the two th sounds, no short i or u, e for the flat a.
    {"fr", "th s  dh z  ih iy  uh uw  ae eh"},
    // German: v for w, f for a final-sounding v, s and z for the th sounds, s for z, ch for j.
    {"de", "w v  v f  th s  dh z  z s  jh ch  ae eh"},
    // British: no r after a vowel in "-er" and "nurse", the long a of "bath" in its open form.
    {"uk", "axr ax  er ah  ae aa"},
};

}  // namespace

std::string accent_phones(const std::string &accent) {
  for (const auto &a : kAccents) {
    if (accent != a.name) continue;
    std::string out = "(", from;
    const char *p = a.swaps;
    bool second = false;
    while (*p) {
      while (*p == ' ') ++p;
      if (!*p) break;
      size_t n = std::strcspn(p, " ");
      std::string phone(p, n);
      p += n;
      if (!second) {
        from = phone;
      } else {
        out += "(\"" + from + "\" \"" + phone + "\")";
      }
      second = !second;
    }
    return out + ")";
  }
  return "";
}

const char *accent_hook_scheme() {
  return "(define tarvox_accent nil)\n"
         "(define (tarvox_accent_apply utt)\n"
         "  (mapcar (lambda (s) (let ((m (assoc_string (item.name s) tarvox_accent)))\n"
         "                        (if m (item.set_name s (car (cdr m))))))\n"
         "          (utt.relation.items utt 'Segment))\n"
         "  utt)\n";
}

}  // namespace voicegen
