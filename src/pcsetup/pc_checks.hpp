// The PC checks: one row per check of this PC, with what was found and what is wanted, in
// texts with named placeholders the page translates.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pcsetup/system_probe.hpp"
#include "settings/config.hpp"
#include "settings/game_files.hpp"

namespace velmo::pcsetup {

using Json = nlohmann::ordered_json;

// What the checks ask of the machine. The live one asks the system; tests bring their own.
struct CheckEnv {
  std::function<SystemProbe()> probe;
  std::function<std::vector<std::string>()> running_programs;
  std::function<std::optional<std::string>(const std::string& key, const std::string& value)> reg_query;
  // The exit code of the core's heap check, or nothing when it could not run.
  std::function<std::optional<std::uint32_t>(const std::filesystem::path& core_exe,
                                             const std::filesystem::path& core_folder)>
      nv_profile_check;
  std::function<void(const std::filesystem::path& core_exe)> ensure_gpu_preference;
  std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> free_space;
  std::function<const GameFiles&()> manifest;
  std::function<std::optional<std::string>()> skip_file_check_env;
  // Whether Windows' own settings (pagefile, GPU scheduling) mean anything on this system. Where
  // they do not, a value the registry stand-in lacks is no finding: the row does not apply.
  bool windows_settings = true;
};

CheckEnv live_check_env();

inline constexpr std::string_view kPagefileKey =
    R"(HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management)";
inline constexpr std::string_view kGraphicsDriversKey =
    R"(HKLM\SYSTEM\CurrentControlSet\Control\GraphicsDrivers)";

// The rows in their fixed order; a row whose condition does not hold is left out.
Json run_pc_checks(const Config& config, const std::filesystem::path& core_folder,
                   std::string_view console, std::string_view texture, const CheckEnv& env);

}  // namespace velmo::pcsetup
