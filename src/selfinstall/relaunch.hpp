// What the installed launcher is told about the copy it replaces, as arguments of its start:
// built by the self-install, read back by the finishing step of the installed copy.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "main/process_args.hpp"

namespace velmo::selfinstall {

inline constexpr std::string_view kFromFlag = "--self-installed-from";
inline constexpr std::string_view kStandaloneFlag = "--self-installed-standalone";
inline constexpr std::string_view kShaFlag = "--self-installed-sha";

// Copy mode: the release folder the files were copied from.
struct InstalledFrom {
  std::filesystem::path old_folder;
  bool operator==(const InstalledFrom&) const = default;
};
// Download mode: the old executable and its SHA-256 (lower-case hex), taken before anything
// was changed, so that a copy replaced since is never deleted.
struct InstalledStandalone {
  std::filesystem::path old_exe;
  std::string sha256;
  bool operator==(const InstalledStandalone&) const = default;
};
// Nothing to clean up.
using RelaunchInfo = std::variant<std::monostate, InstalledFrom, InstalledStandalone>;

std::vector<NativeArg> build_relaunch_args(const RelaunchInfo& info);
// Over every argument, the program's own path included; none when nothing names an old copy.
std::optional<RelaunchInfo> parse_relaunch_args(std::span<const NativeArg> args);

}  // namespace velmo::selfinstall
