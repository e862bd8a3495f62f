/*
 * Builds the plain-text support summary from the launcher's configuration, the game's saved
 * settings and facts about the machine, and replaces user names in paths. The machine is read
 * first into a set of sources, and the text is then built from these, the configuration and files
 * on disk. Settings that cannot be read appear as "default", and several lines are left out when
 * they have nothing to tell. The redaction is a single pass over any text and also serves the log
 * archive.
 */
#include "diagnostics/pc_info.hpp"

#include <array>
#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/game_files_check.hpp"
#include "main/hardware_probe.hpp"
#include "main/text.hpp"
#include "main/windows_helpers.hpp"
#include "settings/launch_options.hpp"
#include "settings/settings_ini.hpp"
#include "settings/validation.hpp"

namespace velmo::diagnostics {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCurrentVersionKey = R"(HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
// Limits only the files quoted from the last full check.
constexpr size_t kShownProblems = 10;

// The length of a path separator at `at`: "/" or "\", or one written for an address ("%5C",
// "%2F"); 0 where none begins.
size_t separator_at(std::string_view text, size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '/' || text[at] == '\\') return 1;
  // Needs two characters after the percent sign, so a "%5" at the end of the text is no separator.
  if (text[at] == '%' && at + 2 < text.size()) {
    auto code = text.substr(at + 1, 2);
    if (equals_ignore_ascii_case(code, "5c") || equals_ignore_ascii_case(code, "2f")) return 3;
  }
  return 0;
}

// Returns `at` itself where no separator begins, which callers use to tell whether there was one.
size_t after_separators(std::string_view text, size_t at) {
  while (size_t n = separator_at(text, at)) at += n;
  return at;
}

// A user's folder name ends at a separator or at what cannot be part of a path in a text.
bool ends_name(std::string_view text, size_t at) {
  // Reads `text[at]`, so `at` must lie inside the text. A space does not end a name, as a folder
  // name may hold one.
  return std::string_view("\t\n\r\"';,|)]}<>&").find(text[at]) != std::string_view::npos ||
         separator_at(text, at) > 0;
}

// The update build revision: "0x" prefixes dropped, the rest hexadecimal.
std::optional<std::uint32_t> read_ubr(std::string_view text) {
  // The number parser takes no "0x" itself, so the prefix goes first: "0x1a2b" gives 6699.
  text = trim_unicode(text);
  while (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Nothing but digits may remain: an empty text, a stray character or a value beyond 32 bits
  // gives none.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// With os "10.0.22631", a ubr of "0x1a2b" and display version "23H2" the line is "System:
// 10.0.22631.6699 (23H2)". A part that is missing or unreadable is left out.
std::string system_line(const PcInfoSources& s) {
  std::string line = "System: " + s.os;
  if (s.ubr) {
    if (auto ubr = read_ubr(*s.ubr)) line += fmt::format(".{}", *ubr);
  }
  if (s.display_version && !s.display_version->empty()) line += fmt::format(" ({})", *s.display_version);
  return line;
}

// The preset matters for "series-x" alone; a console not known here is shown as it is written.
std::string profile_text(std::string_view console, std::string_view preset) {
  if (console == "series-x") return preset == "ps5-pro" ? "PS5 Pro (Series X)" : "Series X";
  if (console == "series-s") return "Series S";
  return std::string(console);
}

// The last full check as its report tells it: the header line and up to ten of its files.
void append_last_check(std::vector<std::string>& lines, const fs::path& report) {
  // Relies on the line prefixes that `write_game_files_report` writes.
  auto text = read_text_or_empty(report);
  if (!text || text->empty()) return;
  std::optional<std::string> checked;
  std::string result;
  std::vector<std::string> files;
  for (std::string_view line : split_lines(*text)) {
    if (line.starts_with("Checked: ")) {
      checked = std::string(line.substr(9));
    } else if (line.starts_with("Result: ")) {
      result = std::string(line.substr(8));
    } else if (!result.empty() && line.starts_with("  ")) {
      // Indented lines count only after the result line. One that begins with "and " is taken for
      // a closing count, not a file, because the count is made anew below.
      std::string_view taken = trim_unicode(line);
      if (!taken.starts_with("and ")) files.emplace_back(taken);
    }
  }
  // A report without a result line adds nothing, just like a missing one.
  if (result.empty()) return;
  lines.push_back(fmt::format("Full game file check ({}): {}", checked.value_or(""), result));
  for (size_t i = 0; i < files.size() && i < kShownProblems; ++i) lines.push_back("  " + files[i]);
  // Of 14 files ten are listed, and this line says "and 4 more".
  if (files.size() > kShownProblems) {
    lines.push_back(fmt::format("  and {} more", files.size() - kShownProblems));
  }
}

}  // namespace

// The graphics card and memory figures come from the caller's picture of the machine; the system,
// the driver and the registry values are read anew on each call.
PcInfoSources pc_info_sources(const MachinePicture& machine) {
  HardwareInfo hw = probe_hardware();
  PcInfoSources s;
  s.gpu = machine.gpu;
  s.vram_gib = machine.vram_gib;
  s.ram_gib = machine.ram_gib;
  s.os = hw.os;
  s.driver = hw.driver;
  s.ubr = reg_query_value(std::string(kCurrentVersionKey), "UBR");
  s.display_version = reg_query_value(std::string(kCurrentVersionKey), "DisplayVersion");
  s.skip_check_env = skip_file_check_env();
  return s;
}

std::string build_pc_info_text(const Config& config, const fs::path& data_folder, bool diagnostic,
                               const PcInfoSources& s) {
  // Stays empty when the data folder fails its check or the settings cannot be loaded; each lookup
  // then answers "default".
  SettingValues settings;
  if (check_data_dir(config.paths.dataDir)) {
    if (auto loaded = load_game_settings(utf8_path(config.paths.dataDir))) settings = std::move(*loaded);
  }
  auto value = [&](const std::string& key) -> std::string {
    auto it = settings.find(key);
    return it == settings.end() ? "default" : it->second;
  };
  const auto& launch = config.launch;

  std::vector<std::string> lines = {"Velmo launcher info", fmt::format("Launcher: {}", VELMO_VERSION),
                                    system_line(s)};
  std::string gpu = "GPU: " + (s.gpu.empty() ? std::string("unknown") : s.gpu);
  // Zero stands for an unknown amount here and for the RAM below, and is not printed.
  if (s.vram_gib > 0) gpu += fmt::format(", {:.0f} GB VRAM", s.vram_gib);
  if (s.driver) gpu += fmt::format(", driver {}", *s.driver);
  lines.push_back(std::move(gpu));
  if (s.ram_gib > 0) lines.push_back(fmt::format("RAM: {:.0f} GB", s.ram_gib));
  lines.push_back("Profile: " + profile_text(launch.console, value("picture_preset")));
  // The mode is added in brackets only when it was set to something other than "default".
  auto mode = settings.find("upscaler_mode");
  if (mode != settings.end() && mode->second != "default") {
    lines.push_back(fmt::format("Upscaler: {} ({})", value("upscaler"), mode->second));
  } else {
    lines.push_back("Upscaler: " + value("upscaler"));
  }
  lines.push_back("Frame generation: " + value("frame_generation"));
  // A resolution chosen in the launcher goes before the one in the game's settings.
  lines.push_back("Resolution: " + (launch.resolution == "default" ? value("resolution") : launch.resolution));
  lines.push_back("Texture detail: " + value("texture_detail"));
  if (launch.dlssPreset != "default") lines.push_back("DLSS preset: " + launch.dlssPreset);
  if (launch.useMfgUnlocker) lines.push_back("MFG Unlocker: on");
  if (value("neural_rendering") == "on") lines.push_back("DLSS 5 (Neural Rendering): on");
  auto pairs = parse_launch_options(launch.advanced);
  if (!pairs.empty()) {
    std::string joined;
    for (const auto& p : pairs) {
      if (!joined.empty()) joined += "; ";
      // An option's value may be a path with the user's name in it, so it is redacted; its name is
      // printed as it is.
      joined += p.name + "=" + redact_user_names(p.value);
    }
    lines.push_back("Advanced options: " + joined);
  }
  if (diagnostic) lines.push_back("Diagnostic mode: on for the next PLAY");
  // Without the test for an empty folder, the bare file name would be looked up in the launcher's
  // current folder.
  const bool game_found = !config.paths.gameDir.empty() &&
                          is_regular_file_at(utf8_path(config.paths.gameDir) / kGameExe);
  lines.push_back(fmt::format("Game folder found: {}", game_found ? "yes" : "no"));
  const bool core_found = !config.paths.taverinExe.empty() &&
                          is_regular_file_at(utf8_path(config.paths.taverinExe));
  lines.push_back(fmt::format("taverin.exe found: {}", core_found ? "yes" : "no"));

  auto [status, problems] = game_files_status_line(
      config.paths.gameDir, launch.advanced, s.skip_check_env,
      s.entries ? *s.entries : game_files_manifest());
  // The colon announces the problem lines that follow; without problems the status stands alone.
  lines.push_back(problems.empty() ? status : status + ":");
  for (auto& line : problem_lines(problems, true)) lines.push_back(std::move(line));
  append_last_check(lines, data_folder / "logs" / kGameFilesReport);

  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string redact_user_names(std::string_view text) {
  // Written in lower case but compared without regard to case. Only a whole path part counts: it
  // must start the text or follow a separator, and a separator must come after it.
  static constexpr std::array<std::string_view, 3> kParents = {"users", "home", "documents and settings"};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // A part begins the text or follows a separator.
    if (i > 0 && separator_at(text, i) == 0) {
      out += text[i++];
      continue;
    }
    // A run of separators counts as one: JSON writes a backslash twice.
    const size_t part_at = after_separators(text, i);
    // Zero means that no parent was found; a real name never starts there, since a parent and a
    // separator come before it.
    size_t name_at = 0;
    for (std::string_view parent : kParents) {
      const size_t after = part_at + parent.size();
      // In "C:\Users\me\x.log" the part starts at 3, its closing separator is at 8 and the name
      // runs from 9 to 11, which gives "C:\Users\<user>\x.log".
      if (after < text.size() && equals_ignore_ascii_case(text.substr(part_at, parent.size()), parent) &&
          separator_at(text, after) > 0) {
        name_at = after_separators(text, after);
        break;
      }
    }
    // Happens only at the very start of a text that begins with neither a separator nor a parent;
    // one character is copied so that the loop moves on.
    if (name_at == 0 && part_at == i) {
      out += text[i++];
      continue;
    }
    if (name_at == 0) {
      // The separators are copied as they stand and the scan moves to the part behind them, whose
      // characters are then copied one by one.
      out.append(text.substr(i, part_at - i));
      i = part_at;
      continue;
    }
    size_t end = name_at;
    while (end < text.size() && !ends_name(text, end)) ++end;
    std::string_view name = text.substr(name_at, end - name_at);
    out.append(text.substr(i, name_at - i));
    // Folders shared by all accounts tell nothing about the user and stay. A text already redacted
    // comes out unchanged: "<" ends the name at once, so it is empty and the rest is copied.
    const bool shared = name.empty() || name == "All Users" || name == "Default" || name == "Default User" ||
                        name == "Public" || name == "<user>";
    out.append(shared ? name : std::string_view("<user>"));
    // Continues at the character that ended the name, so a separator there can open the next part.
    i = end;
  }
  return out;
}

}  // namespace velmo::diagnostics
