// The fixes of the PC checks that the back end applies: machine-wide settings through one
// elevated PowerShell step, the per-user GPU preference, and NVIDIA's shader heap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/error.hpp"
#include "platform/registry.hpp"
#include "process/gpu_preference.hpp"
#include "settings/config.hpp"

namespace velmo::pcsetup {

// What a machine-wide change writes, so the registry stand-in can record it once approved.
struct RegistryWrite {
  std::string key, value, type, data;
};

// How a step run with administrator rights ended.
enum class ElevatedStep { done, declined_or_failed, not_started };

struct FixEnv {
  // Runs the script with administrator rights after approval: done when it ended with 0,
  // not_started when PowerShell itself could not be started.
  std::function<ElevatedStep(const std::string& outer_script)> run_elevated_script;
  std::function<bool(const RegistryWrite&)> registry_set;
  bool registry_is_stand_in = false;
  std::function<std::optional<std::string>()> system_drive;
  // Writes the high-performance preference of the core: not written when Windows refused, not
  // started when reg.exe could not be started.
  std::function<platform::RegistryWriteResult(const std::filesystem::path& core_exe)> add_gpu_preference;
  std::function<std::uint32_t()> heap_mib;
  std::function<HeapRaise(const std::filesystem::path& core_exe, const std::filesystem::path& core_folder,
                          std::uint32_t size_mib)>
      raise_heap;
  std::function<void()> delete_heap_declined_marker;
};

FixEnv live_fix_env();

// The script that starts PowerShell elevated on the command and passes its exit code on.
std::string elevated_powershell_script(std::string_view command);
// The system drive for a script run with administrator rights: one letter and a colon, else "C:".
std::string checked_system_drive(const std::optional<std::string>& value);

// Fails with "The change was not made (administrator approval canceled or failed)." when the
// player declined or the step did not end with 0, and says so when PowerShell could not start.
Status run_powershell_elevated(const std::string& command, const FixEnv& env);

Result<std::string> apply_pc_fix(const Config& config, std::string_view id,
                                 const std::filesystem::path& core_folder, const FixEnv& env);

}  // namespace velmo::pcsetup
