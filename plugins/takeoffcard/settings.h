// The crew's settings file: the departure airport and the flight's callsign, read once when
// the card is loaded from "<current directory>\Tarvox\Zentra 747 Edition\tarvox747.ini".
#pragma once

namespace takeoffcard {

constexpr int kSettingsText = 100;  // 99 characters and the terminator
constexpr int kPathCapacity = 300;  // the whole path, terminator included
constexpr const char *kSettingsTail = "\\Tarvox\\Zentra 747 Edition\\tarvox747.ini";
constexpr const char *kSection = "Tarvox Data";
constexpr const char *kNotFound = "Data not found";

struct Settings {
  char departure[kSettingsText];  // key "DEP"
  char callsign[kSettingsText];   // key "CALLSIGN"
};

// Builds the settings file's path in `path`; false when the current directory is so long
// that the whole path would not fit, and the file then counts as missing.
bool settings_path(char (&path)[kPathCapacity]);

// Reads both keys; a missing file, section or key gives "Data not found".
void read_settings(Settings &out);

}  // namespace takeoffcard
