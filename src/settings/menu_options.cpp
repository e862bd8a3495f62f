/*
 * Reads, checks and rewrites the menu options in menu_style.ini and joins them with the
 * settings.ini values for the two commands at the end. Loading decodes the file, collects its key
 * = value lines and keeps the known options with valid values. Saving splits the changes by key
 * prefix, writes settings.ini first and the menu file second, then reads the menu file again for
 * the result. One table of names and validators decides for both directions what an option may
 * hold.
 */
#include "settings/menu_options.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "main/text.hpp"
#include "settings/config_file.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

struct MenuOption {
  std::string_view name;
  bool (*valid)(std::string_view);
};

// A new option needs an entry here: loading skips a name that is not in the table, and writing
// refuses it.
const std::array<MenuOption, 4>& menu_options_table() {
  static const std::array<MenuOption, 4> table = {{{"display_mode", valid_display_mode},
                                                   {"stream_budget", valid_budget_mb},
                                                   {"card_budget", valid_budget_mb},
                                                   {"mfg_unlocker", valid_switch}}};
  return table;
}

const MenuOption* find_option(std::string_view name) {
  for (const auto& o : menu_options_table()) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

void append_utf8(std::string& out, std::uint32_t cp) { out += utf8_of(std::u32string(1, static_cast<char32_t>(cp))); }

std::string decode_utf16(std::string_view bytes, bool little) {
  std::vector<std::uint16_t> units;
  // An odd last byte is no full unit and is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(little ? static_cast<std::uint16_t>(a | (b << 8))
                           : static_cast<std::uint16_t>((a << 8) | b));
  }
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    std::uint16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // A surrogate pair makes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The extra ++i steps over the second half; a half without its partner becomes
      // U+FFFD below.
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

MenuOptions collect(std::string_view text) {
  MenuOptions lines;
  for (auto line : split_lines(text)) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    auto key = trim_unicode(line.substr(0, eq));
    auto value = trim_unicode(line.substr(eq + 1));
    // An empty value is skipped before the assignment, so it does not replace an earlier value of
    // the same key. Otherwise the last line wins.
    if (key.empty() || value.empty()) continue;
    lines[std::string(key)] = std::string(value);
  }
  return lines;
}

}  // namespace

fs::path menu_style_path(const fs::path& data_dir) {
  return settings_ini_path(data_dir).replace_filename("menu_style.ini");
}

std::string decode_menu_text(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), true);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), false);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return to_valid_utf8(bytes);
}

bool valid_display_mode(std::string_view v) { return v == "windowed" || v == "borderless"; }

bool valid_budget_mb(std::string_view v) {
  if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // Leading zeros do not change the value; what is left must fit in 1..1,048,576.
  v.remove_prefix(std::min(v.find_first_not_of('0'), v.size()));
  if (v.empty() || v.size() > 7) return false;
  // At most 7 digits remain, so stoul cannot overflow; 1048576 passes and 1048577 does not.
  unsigned long n = std::stoul(std::string(v));
  return n <= 1048576;
}

bool valid_switch(std::string_view v) { return v == "0" || v == "1"; }

MenuOptions load_menu_options(const fs::path& data_dir) {
  auto bytes = read_file_bytes(menu_style_path(data_dir));
  // Any read error, not just a missing file, means no options here; write_menu_options tells the
  // two apart.
  if (!bytes) return {};
  MenuOptions lines = collect(decode_menu_text(*bytes));
  MenuOptions out;
  for (const auto& option : menu_options_table()) {
    auto it = lines.find(std::string(option.name));
    if (it != lines.end() && option.valid(it->second)) out.insert(*it);
  }
  return out;
}

SettingValues merge_menu_options(const fs::path& data_dir, SettingValues values) {
  for (auto& [name, value] : load_menu_options(data_dir)) {
    values[std::string(kMenuPrefix) + name] = value;
  }
  return values;
}

std::pair<SettingChanges, MenuOptions> split_setting_changes(const SettingChanges& changes) {
  std::pair<SettingChanges, MenuOptions> out;
  for (const auto& [key, value] : changes) {
    if (key.starts_with(kMenuPrefix)) {
      // "menu_style.card_budget" goes to the menu part as "card_budget"; a key without the prefix
      // goes to settings.ini unchanged.
      out.second[key.substr(kMenuPrefix.size())] = value;
    } else {
      out.first[key] = value;
    }
  }
  return out;
}

Status write_menu_options(const fs::path& data_dir, const MenuOptions& changes,
                          const ReplaceOps& ops) {
  if (changes.empty()) return {};
  fs::path path = menu_style_path(data_dir);
  std::string old_text;  // a missing file reads as empty
  if (auto bytes = read_file_bytes(path)) {
    old_text = decode_menu_text(*bytes);
  } else if (!is_not_found(bytes.error())) {
    return fail(in_context(texts::reading, path)(std::move(bytes.error())));
  }

  // Every change is checked before the text is built, so one bad entry leaves the file as it was.
  for (const auto& [name, value] : changes) {
    const MenuOption* option = find_option(name);
    if (!option) return fail(fmt::format("Unknown F1 menu option {}", name));
    // "default" is not stored: it removes the option's line, and no new one is added.
    if (value != "default" && !option->valid(value)) {
      return fail(fmt::format("Invalid value for the F1 menu option {}", name));
    }
  }

  std::string text;
  // Lines of other keys, and lines without "=", are kept in order; every line of a changed key
  // goes, repeats included. The new values follow at the end, sorted by name as the map holds
  // them.
  for (auto line : split_lines(old_text)) {
    size_t eq = line.find('=');
    if (eq != std::string_view::npos &&
        changes.contains(std::string(trim_unicode(line.substr(0, eq))))) {
      continue;
    }
    text.append(line).append("\n");
  }
  for (const auto& [name, value] : changes) {
    if (value != "default") text += fmt::format("{} = {}\n", name, value);
  }
  // Also keeps a missing file absent when nothing is left to write.
  if (text == old_text) return {};
  return write_file_atomically(path, text, ops);
}

namespace settings {

Result<SettingValues> load_settings(Launcher& state, const fs::path& data_dir) {
  // The guard lives until the return, so both files are read under it.
  auto guard = lock_settings(state);
  if (!guard) return fail(std::move(guard.error()));
  if (auto s = check_data_dir(path_text(data_dir)); !s) return fail(std::move(s.error()));
  auto values = load_game_settings(data_dir);
  if (!values) return values;
  return merge_menu_options(data_dir, std::move(*values));
}

Result<SettingValues> save_settings(Launcher& state, const fs::path& data_dir,
                                    const SettingChanges& changes) {
  auto guard = lock_settings(state);
  if (!guard) return fail(std::move(guard.error()));
  auto [ini_changes, menu_changes] = split_setting_changes(changes);
  if (auto s = check_data_dir(path_text(data_dir)); !s) return fail(std::move(s.error()));
  auto values = write_game_settings(data_dir, ini_changes);
  if (!values) return values;
  if (auto s = write_menu_options(data_dir, menu_changes); !s) return fail(std::move(s.error()));
  // The menu options come from the file just written, so the caller gets what loading accepts, not
  // an echo of its changes.
  return merge_menu_options(data_dir, std::move(*values));
}

}  // namespace settings

}  // namespace velmo
