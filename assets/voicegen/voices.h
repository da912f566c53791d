// Who speaks each voice file, and how: the espeak-ng voice, its pace and pitch, and the channel
// the crew hears it through. Chosen by the file's path under sound\tarvox\747\.
#pragma once

#include <string>

namespace voicegen {

enum class Channel {
  Direct,      // in the flight deck
  Interphone,  // the cabin and ground crew's interphone: narrow band
  Radio,       // VHF: narrow band, a little hiss and grit
  Cabin,       // the passenger address: wide band with a short room echo
};

struct Voice {
  const char *prefix;  // path prefix, lower case, '\' between folders ("" matches every path)
  const char *who;
  const char *espeak;  // espeak-ng voice and variant, as given to -v
  int words_per_minute;
  int pitch;           // espeak-ng's 0 to 99
  Channel channel;
};

// The row with the longest prefix of the path (lower case, any slashes).
const Voice &voice_for(const std::string &path);

}  // namespace voicegen
