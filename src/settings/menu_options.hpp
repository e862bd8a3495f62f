// The core's F1-menu options in menu_style.ini, and the two commands that read and save every
// game setting at once (settings.ini keys beside "menu_style." + option name).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "main/error.hpp"
#include "main/file_helpers.hpp"
#include "main/launcher_state.hpp"
#include "settings/settings_ini.hpp"

namespace velmo {

using MenuOptions = std::map<std::string, std::string>;

inline constexpr std::string_view kMenuPrefix = "menu_style.";

std::filesystem::path menu_style_path(const std::filesystem::path& data_dir);
// UTF-16 with its byte-order mark, else UTF-8 (a leading mark skipped); invalid sequences
// become U+FFFD.
std::string decode_menu_text(std::string_view bytes);

bool valid_display_mode(std::string_view v);
bool valid_budget_mb(std::string_view v);
bool valid_switch(std::string_view v);

MenuOptions load_menu_options(const std::filesystem::path& data_dir);
SettingValues merge_menu_options(const std::filesystem::path& data_dir, SettingValues values);
std::pair<SettingChanges, MenuOptions> split_setting_changes(const SettingChanges& changes);
Status write_menu_options(const std::filesystem::path& data_dir, const MenuOptions& changes,
                          const ReplaceOps& ops = {});

namespace settings {
Result<SettingValues> load_settings(Launcher& state, const std::filesystem::path& data_dir);
Result<SettingValues> save_settings(Launcher& state, const std::filesystem::path& data_dir,
                                    const SettingChanges& changes);
}  // namespace settings

}  // namespace velmo
