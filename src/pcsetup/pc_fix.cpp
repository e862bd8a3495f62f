/*
 * Carries out the fix behind a PC check row, chosen by the row's id. apply_pc_fix handles "hags",
 * "pagefile", "gpupref" and "nvprofile"; the first two run a PowerShell command with administrator
 * approval, and the other two call their own functions in FixEnv. Each path returns a sentence for
 * the user, as a result or as an error. live_fix_env supplies the real system calls, and what is
 * written here must read back as fixed in pc_checks.cpp.
 */
#include "pcsetup/pc_fix.hpp"

#include <fmt/format.h>

#include "main/text.hpp"
#include "pcsetup/pc_checks.hpp"
#include "pcsetup/system_probe.hpp"
#include "platform/elevation.hpp"
#include "platform/environment.hpp"
#include "platform/registry.hpp"
#include "process/core_command.hpp"

namespace velmo::pcsetup {
namespace {

namespace fs = std::filesystem;

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// The outer PowerShell asks for elevation and starts a second, hidden one that runs the command.
// -PassThru and -Wait make the inner exit code available, and the outer one exits with it, so the
// caller sees whether the command itself worked. The command contains single quotes of its own and
// is put between single quotes here, hence quote_powershell.
std::string elevated_powershell_script(std::string_view command) {
  return fmt::format(
      "$p = Start-Process powershell.exe -Verb RunAs -WindowStyle Hidden -Wait -PassThru "
      "-ArgumentList '-NoProfile','-NonInteractive','-Command','{}'; exit $p.ExitCode",
      quote_powershell(command));
}

// Accepts exactly a letter and a colon: "D:" is kept, while no value, "D:\" or "1:" becomes "C:".
std::string checked_system_drive(const std::optional<std::string>& value) {
  if (value && value->size() == 2 && is_ascii_letter((*value)[0]) && (*value)[1] == ':') return *value;
  return "C:";
}

Status run_powershell_elevated(const std::string& command, const FixEnv& env) {
  switch (env.run_elevated_script(elevated_powershell_script(command))) {
    case ElevatedStep::done: return {};
    case ElevatedStep::not_started: return fail("PowerShell could not be started: the change was not made.");
    case ElevatedStep::declined_or_failed: break;
  }
  return fail("The change was not made (administrator approval canceled or failed).");
}

// `registry_is_stand_in` is read once, here; the other fields are functions that run when a fix
// needs them.
FixEnv live_fix_env() {
  FixEnv env;
  env.run_elevated_script = [](const std::string& script) {
    // Where PowerShell is not the elevation, the approval alone is asked: the launcher then
    // records the change in the registry stand-in itself.
    platform::ElevatedRequest request{"/usr/bin/true", {}, {}, script};
    auto outcome = platform::run_elevated(request);
    if (!outcome.started) return ElevatedStep::not_started;
    // Approval alone is not enough: the script must also have ended with exit code 0.
    return outcome.accepted && outcome.exit_code == 0 ? ElevatedStep::done : ElevatedStep::declined_or_failed;
  };
  env.registry_set = [](const RegistryWrite& w) {
    return platform::registry_set(w.key, w.value, w.type, w.data).written;
  };
  env.registry_is_stand_in = platform::registry_is_stand_in();
  env.system_drive = [] { return platform::get_env("SystemDrive"); };
  env.add_gpu_preference = [](const fs::path& exe) {
    return platform::registry_set(std::string(kGpuPreferencesKey), path_text(exe), "REG_SZ",
                                  std::string(kHighPerformanceGpu));
  };
  env.heap_mib = nv_heap_mib;
  env.raise_heap = raise_nv_heap_elevated;
  env.delete_heap_declined_marker = [] {
    if (auto marker = core_appdata_file(kHeapDeclinedMarker)) {
      // With the error code, remove does not throw, and a marker that is absent or cannot be
      // deleted does not stop the fix.
      std::error_code ec;
      fs::remove(*marker, ec);
    }
  };
  return env;
}

Result<std::string> apply_pc_fix(const Config& config, std::string_view id, const fs::path& core_folder,
                                 const FixEnv& env) {
  auto elevated = [&](const std::string& command, const RegistryWrite& write,
                      std::string done) -> Result<std::string> {
    if (auto s = run_powershell_elevated(command, env); !s) return std::unexpected(std::move(s.error()));
    if (env.registry_is_stand_in) env.registry_set(write);
    return done;
  };
  if (id == "hags") {
    return elevated(
        R"(Set-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\GraphicsDrivers' -Name HwSchMode -Type DWord -Value 2)",
        {std::string(kGraphicsDriversKey), "HwSchMode", "REG_DWORD", "2"},
        "Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.");
  }
  if (id == "pagefile") {
    // The drive goes into a script run with administrator rights: only a drive's form is taken.
    std::string drive = checked_system_drive(env.system_drive());
    // Both sizes are 0, the form pagefile_row reads as System managed.
    return elevated(
        fmt::format(R"(Set-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management' -Name PagingFiles -Type MultiString -Value '{}\pagefile.sys 0 0')",
                    drive),
        {std::string(kPagefileKey), "PagingFiles", "REG_MULTI_SZ", drive + R"(\pagefile.sys 0 0)"},
        "Pagefile set to System Managed. Restart Windows to apply it.");
  }
  if (id == "gpupref") {
    // Needs no elevated script. The two failures are told apart: `started` false means that
    // reg.exe never ran, otherwise the write itself was refused.
    auto written = env.add_gpu_preference(utf8_path(config.paths.taverinExe));
    if (!written.started) return fail("reg.exe could not be started: the GPU preference was not set.");
    if (!written) return fail("Windows refused the GPU preference.");
    return std::string("taverin.exe now runs on the High performance GPU.");
  }
  if (id == "nvprofile") {
    // The marker goes before the raise is tried, so its removal does not wait for the approval.
    env.delete_heap_declined_marker();
    // Read once, so the size asked for and the size reported are the same.
    std::uint32_t size = env.heap_mib();
    HeapRaise raised = env.raise_heap(utf8_path(config.paths.taverinExe), core_folder, size);
    if (!raised.started) return fail("PowerShell could not be started: NVIDIA's shader heap was not raised.");
    if (!raised.succeeded()) {
      return fail("NVIDIA's shader heap was not raised (administrator approval declined or failed).");
    }
    return fmt::format("NVIDIA's shader heap is {} MiB for this game.", size);
  }
  return fail(fmt::format("Nothing to apply for {}", id));
}

}  // namespace velmo::pcsetup
