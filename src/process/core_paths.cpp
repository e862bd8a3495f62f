// The small rules the core command is built from: the command value itself, the cache folder,
// the components beside the core or the game, and the unlocker's settings text.
#include <algorithm>
#include <system_error>

#include "main/text.hpp"
#include "platform/environment_names.hpp"
#include "platform/known_folders.hpp"
#include "process/core_command.hpp"
#include "settings/launch_options.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

// Only entries with a value are candidates for replacement. A removal of the same name stays where
// it is and the set is appended behind it, so the child ends up with the new value. A replaced
// entry keeps its original position.
void CoreCommand::set_env(std::string name, std::string value) {
  for (auto& change : env) {
    if (change.value && change.name == name) {
      change.value = std::move(value);
      return;
    }
  }
  env.push_back({std::move(name), std::move(value)});
}

std::optional<std::string> CoreCommand::env_value(std::string_view name) const {
  for (const auto& change : env) {
    // Removals are skipped, so a name that was only removed reads as not set.
    if (change.value && change.name == name) return change.value;
  }
  return std::nullopt;
}

platform::ChildSpec CoreCommand::child_spec() const {
  platform::ChildSpec spec;
  spec.program = program;
  spec.args = args;
  spec.working_dir = working_dir;
  spec.env = env;
  spec.pipe_stdin = false;
  spec.capture_output = true;
  return spec;
}

CoreEnvironment launcher_environment() { return {platform::environment_names()}; }

bool is_taverin_name(std::string_view name) {
  // The length check comes first so that the prefix is compared in full: "Taverin_Log" matches,
  // while "TAVERIN" with its 7 characters does not.
  return name.size() >= 8 && ascii_lower(name.substr(0, 8)) == "taverin_";
}

fs::path effective_cache_dir(const Config& config) {
  // The first non-empty entry wins. An empty one is passed over, so it cannot blank out the
  // configured folder.
  for (const auto& pair : parse_launch_options(config.launch.advanced)) {
    if (pair.name == "TAVERIN_CACHE_DIR" && !pair.value.empty()) {
      return utf8_path(pair.value);
    }
  }
  return utf8_path(config.paths.cacheDir);
}

std::optional<fs::path> find_component_dir(const fs::path& core_folder, const fs::path& game_folder,
                                           std::string_view sub, std::string_view file) {
  for (const fs::path& candidate : {core_folder / sub, game_folder / "bin" / sub}) {
    // The folder alone is not enough: one without the expected file is passed over, and the game's
    // copy still gets its chance.
    if (is_regular_file_at(candidate / file)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> dlss_nr_env(const fs::path& core_folder,
                                                             const fs::path& game_folder) {
  static constexpr std::pair<std::string_view, std::string_view> rows[] = {
      {"TAVERIN_DLSS_NR_DIR", "dlssnr"},
      {"TAVERIN_DLSS_NR_COMPAT_DIR", "dlss-nr-compat"},
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [variable, sub] : rows) {
    auto found = find_component_dir(core_folder, game_folder, sub, "nvngx_dlssnr.dll");
    if (!found) continue;
    std::error_code ec;
    // If the path cannot be made absolute, the folder is passed on as it was found instead of
    // being dropped.
    fs::path absolute = fs::absolute(*found, ec);
    out.emplace_back(variable, path_text(ec ? *found : absolute));
  }
  return out;
}

// Walks the lines while remembering the current section, and lets the first FirstLaunchMenuShown
// in [Overlay] decide. The section name is matched in any ASCII letter case, the key exactly. If
// the key is missing, it is added to the section, or the section is added too; other lines keep
// their text and order.
std::optional<std::string> mark_mfg_menu_shown(std::string_view text) {
  std::vector<std::string> lines;
  for (auto l : split_lines(text)) lines.emplace_back(l);

  std::string section;
  std::optional<size_t> last_examined;
  bool decided = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view trimmed = trim_unicode(lines[i]);
    if (trimmed.starts_with('[')) {
      section = ascii_lower(trimmed);
      continue;
    }
    if (section != "[overlay]") continue;
    // Every line of the section counts here, even a blank one or a comment, so a missing key lands
    // behind the section's last line.
    last_examined = i;
    size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos ||
        trim_unicode(trimmed.substr(0, eq)) != "FirstLaunchMenuShown") {
      continue;
    }
    if (trim_unicode(trimmed.substr(eq + 1)) == "1") return std::nullopt;
    // `trimmed` views the string replaced here and must not be used afterwards; the loop ends at
    // once.
    lines[i] = "FirstLaunchMenuShown=1";
    decided = true;
    break;
  }

  if (!decided) {
    constexpr std::string_view key_line = "FirstLaunchMenuShown=1";
    auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return equals_ignore_ascii_case(trim_unicode(l), "[overlay]");
    });
    if (last_examined) {
      // For the lines `[Overlay]`, `Scale=2`, `[Other]` the last examined index is 1, so the key
      // goes in at index 2, still ahead of `[Other]`.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*last_examined + 1),
                   std::string(key_line));
    } else if (header != lines.end()) {
      // Reached when the header has no lines of its own: it ends the file or another header
      // follows directly.
      lines.insert(header + 1, std::string(key_line));
    } else {
      if (!lines.empty() && !trim_unicode(lines.back()).empty()) lines.emplace_back();
      lines.emplace_back("[Overlay]");
      lines.emplace_back(key_line);
    }
  }

  std::string out;
  // The last line gets its CRLF too, so a text without a final line break gains one.
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::optional<fs::path> core_appdata_file(std::string_view name) {
  auto base = platform::local_app_data();
  if (!base) return std::nullopt;
  return *base / "Taverin" / name;
}

}  // namespace velmo
