// Who speaks each voice file, and how: the speaker's voice (engine, voice, pace, pitch, size)
// and the channel the crew hears it through. Chosen by the file's path under sound\tarvox\747\.
#pragma once

#include <string>

#include "assets/voicegen/speech.h"

namespace voicegen {

enum class Channel {
  Direct,      // in the flight deck
  Interphone,  // the cabin and ground crew's interphone: narrow band
  Radio,       // VHF: narrow band, compressed, a little hiss inside the band
  Cabin,       // the passenger address: wide band with a short room echo
};

const char *channel_name(Channel c);

struct Speaker {
  const char *who;
  Engine engine;
  const char *voice;  // espeak-ng -v, festival's or flite's voice
  double pace;        // 1: the engine's own rate
  int pitch;          // espeak-ng's 0 to 99; a festival diphone voice's or flite's slt mean pitch in Hz (0: its own)
  double size;        // below 1 deeper and darker, above 1 higher (Utterance::size)
  const char *accent = "";  // festival: English with this accent (accents.h)
};

struct Voice {
  const char *prefix;  // path prefix, lower case, '\' between folders ("" matches every path)
  const Speaker *speaker;
  Channel channel;
};

// The row with the longest prefix of the path (lower case, any slashes).
const Voice &voice_for(const std::string &path);

}  // namespace voicegen
