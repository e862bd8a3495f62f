// The game settings the core understands: their keys in settings.ini, what the Settings page
// shows, the allowed values and the core's TAVERIN_ variable where there is one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmo {

struct SettingChoice {
  std::string_view text;  // as written in settings.ini and shown in the list
  double value = 0;       // its numeric meaning
};

// Tag 0: a plain setting of the game's own settings block; 1..22: a setting the core handles
// itself (tag 6 shared by the neural-rendering weights, told apart by the detail byte).
struct SettingKind {
  std::uint8_t tag = 0;
  std::uint8_t detail = 0;
};

// The storage form of a title-block value that this build does not know yet; nothing in the
// launcher reads the form, it only travels with the table.
inline constexpr std::uint8_t kStorageUnknown = 0xFF;

struct SettingSpec {
  std::uint8_t restart = 0;  // 0 applies live, 1 needs a restart, 2 needs one for `reason`
  std::string_view reason;
  SettingKind kind;
  // Byte position inside the game's settings block (0 for settings the core handles itself);
  // none where this build does not know it. No operation of the launcher reads it.
  std::optional<std::uint32_t> offset;
  std::uint32_t second_offset = 0;
  std::string_view key;
  std::string_view label;
  std::string_view description;
  std::vector<SettingChoice> choices;
  std::optional<std::string_view> variable;
  bool advanced = false;

  // The resolution row: "default" is a value of its own in settings.ini.
  bool launch_only() const { return kind.tag == 22 && variable.has_value(); }
};

// The 114 rows in their fixed order (definitions are sent in it, new lines written in it).
const std::vector<SettingSpec>& setting_specs();
// The row with exactly this key.
const SettingSpec* find_setting(std::string_view key);

struct SettingDefinition {
  std::string key;
  std::string label;
  std::string description;
  std::vector<std::string> choices;
  std::optional<std::string> defaultDetail;  // what the core does when left at default
  bool advanced = false;
  bool launchOnly = false;
};

SettingDefinition setting_definition(const SettingSpec& row);
std::vector<SettingDefinition> setting_definitions();
nlohmann::ordered_json setting_definition_json(const SettingDefinition& d);

// A choice text of the row, "default", or none when the text is no value of this setting.
// The text is expected trimmed.
std::optional<std::string> normalize_setting_value(const SettingSpec& row, std::string_view text);

}  // namespace velmo
