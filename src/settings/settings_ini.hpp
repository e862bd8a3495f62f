// The core's settings.ini: read into values for the Settings page and changed key by key,
// keeping every other line, comment, section, line ending and a byte-order mark.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/error.hpp"
#include "main/file_helpers.hpp"

namespace velmo {

// Setting key to value text, ordered by key; sent to the front end as a JSON object.
using SettingValues = std::map<std::string, std::string>;
using SettingChanges = std::map<std::string, std::string>;

std::filesystem::path settings_ini_path(const std::filesystem::path& data_dir);

// A missing file reads as empty; any other failure (text that is not UTF-8 included) is an
// error in the context "Reading {}".
Result<std::string> read_text_or_empty(const std::filesystem::path& path);

std::optional<std::pair<std::string, std::string>> parse_ini_line(std::string_view line);
std::optional<std::string> leftover_comment(std::string_view line);

SettingValues parse_game_settings(std::string_view text);
Result<SettingValues> load_game_settings(const std::filesystem::path& data_dir);

// The new text of settings.ini after the changes, or the refusal of the change set.
Result<std::string> apply_setting_changes(std::string_view text, const SettingChanges& changes);
Result<SettingValues> write_game_settings(const std::filesystem::path& data_dir,
                                          const SettingChanges& changes,
                                          const ReplaceOps& ops = {});

}  // namespace velmo
