// The support summary: one plain text of the player's setup that they paste into a support
// request, and the rule that keeps their user name out of what leaves the PC.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/config.hpp"
#include "settings/game_files.hpp"

namespace velmo::diagnostics {

// What the summary reads of the machine; tests bring their own.
struct PcInfoSources {
  std::string gpu;       // the adapter's name, empty when none was found
  double vram_gib = 0;   // 0: not known
  double ram_gib = 0;    // 0: not known
  std::string os;        // the hardware probe's system text
  std::optional<std::string> driver;
  std::optional<std::string> ubr;              // the registry's text, as read
  std::optional<std::string> display_version;  // e.g. "24H2"
  std::optional<std::string> skip_check_env;   // the launcher's TAVERIN_SKIP_FILE_CHECK
  const GameFiles* entries = nullptr;          // none: the built-in manifest
};

// The adapter and the memory as the system probe of the PC checks finds them.
struct MachinePicture {
  std::string gpu;
  double vram_gib = 0;
  double ram_gib = 0;
};

// The sources of this PC: the picture, the hardware probe's system text and driver, and the two
// registry values.
PcInfoSources pc_info_sources(const MachinePicture& machine);

std::string build_pc_info_text(const Config& config, const std::filesystem::path& data_folder,
                               bool diagnostic, const PcInfoSources& sources);

// Replaces the folder name that follows a "Users", "home" or "Documents and Settings" part of
// any path ("C:\Users\Ann Lee\x", "/var/home/ann/x", "C:%5CUsers%5Cann") with "<user>",
// keeping every other character; the shared names (Public, Default, All Users) stay.
std::string redact_user_names(std::string_view text);

}  // namespace velmo::diagnostics
