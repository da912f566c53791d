// Names for the numbers a pilot meets in a timeline or a scenario: key events, token variables,
// virtual keys, and who is acting (a plug-in's role, or the speaker of a voice file's folder).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// "FLAPS_DOWN" for 0x100DE; empty when the event has no name.
std::string key_event_name(uint32_t id);
// A name or a number (0x100DE, 65758) to an event id.
std::optional<uint32_t> key_event_id(std::string_view text);

// "airspeed" for 61; empty when the token has no name.
std::string token_name(uint32_t id);
// A name or a number to a token id.
std::optional<uint32_t> token_id(std::string_view text);

// "Tab", "Ctrl", "A" for the virtual keys the crew types.
std::string vk_name(int64_t vk);

// The role a journal actor plays: "first officer" for deckbar, "captain", "sim" for the host.
std::string actor_role(const std::string &actor);
// Who speaks a voice file: by its topic folder ("startcrew\us\pb2.wav": ground crew), else the
// role of the plug-in that played it.
std::string speaker(const std::string &path, const std::string &actor);
// A voice path without the common "sound\tarvox\747\" prefix.
std::string short_voice_path(const std::string &path);
// The full voice path of a short one ("misc\oxy2.wav" gives "sound\tarvox\747\misc\oxy2.wav").
std::string full_voice_path(const std::string &path);

// Lower case with blanks and punctuation removed, for matching names typed by people.
std::string fold(std::string_view text);

}  // namespace sim
