/*
 * Applies and checks the graphics settings for the core's executable: a per-program registry
 * value, and the NVIDIA heap through the core's own "nv-profile" command. The check runs as an
 * ordinary child process under a time limit, while raising the heap goes through an elevated
 * request that carries a PowerShell script. Failures come back as return values, except in the
 * marker writer, which drops them silently. Paths placed in the script must pass through quoted,
 * or a quotation mark in a folder name would end the string.
 */
#include "process/gpu_preference.hpp"

#include <fstream>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "main/error.hpp"
#include "main/text.hpp"
#include "main/windows_helpers.hpp"
#include "platform/elevation.hpp"
#include "platform/process.hpp"
#include "platform/registry.hpp"
#include "process/core_command.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kEightGiB = 8ull * 1024 * 1024 * 1024;

// The inner marks are doubled before the outer pair is added, so the outer pair stays single.
// PowerShell expands neither $ nor backticks in such a string.
std::string quoted(const fs::path& p) {
  return "'" + quote_powershell(to_valid_utf8(path_text(p))) + "'";
}

}  // namespace

// False covers three cases: no such file, the preference already there, or a failed write.
bool ensure_gpu_preference(const fs::path& core_exe) {
  if (!is_regular_file_at(core_exe)) return false;
  const std::string name = path_text(core_exe);
  const std::string key(kGpuPreferencesKey);
  // Searches for a part of the value, so one that holds further settings beside the preference
  // also counts as set and is left alone.
  if (auto data = reg_query_value(key, name); data && data->find("GpuPreference=2") != std::string::npos) {
    return false;
  }
  return platform::registry_set(key, name, "REG_SZ", std::string(kHighPerformanceGpu)).written;
}

// Keeps the child on the heap so its address stays the same while ownership moves to the slot and
// back. The reference to it is valid only as long as the slot keeps the object until end takes it
// back.
std::optional<std::uint32_t> nv_profile_check(const fs::path& core_exe, const fs::path& core_folder,
                                              const NvCheckWait& wait) {
  platform::ChildSpec spec;
  spec.program = core_exe;
  spec.args = {"nv-profile", "--check"};
  spec.working_dir = core_folder;
  spec.capture_output = false;  // the launcher's own environment, unchanged
  auto owned = std::make_unique<platform::Child>();
  int code = 0;
  std::string text;
  if (!platform::Child::spawn(spec, *owned, code, text)) return std::nullopt;
  platform::Child& child = *owned;
  if (wait.slot) {
    (void)wait.slot->with([&](ProcessSlot& slot) {
      // A slot already holding a child is left untouched; the check then stays owned here, and
      // only the polling below can end it.
      if (!slot.child) slot.child = std::move(owned);
    });
  }
  // Every way out after the start passes through here. The child is taken back only if the slot
  // still holds this very one, so another operation's child is not removed. Without an answer the
  // process has just been told to end, so it is waited for before its object is destroyed.
  auto end = [&](std::optional<std::uint32_t> answer) {
    child.terminate();
    if (wait.slot) {
      (void)wait.slot->with([&](ProcessSlot& slot) {
        if (slot.child.get() == &child) owned = std::move(slot.child);
      });
    }
    if (!answer) (void)child.wait();
    return answer;
  };

  // The core it starts is not the operation's own run, so this wait is where a hung check must end.
  const auto deadline = std::chrono::steady_clock::now() + wait.limit;
  for (;;) {
    std::optional<platform::ExitStatus> status;
    // The exit status is looked at before the stop and the deadline, so a check that finished
    // during the last sleep still gives its answer.
    if (!child.try_wait(status, code)) break;
    if (status) {
      // Ended by a stop, its exit code 1 is no answer.
      if (status->terminated_by_launcher) break;
      return end(status->code);
    }
    if ((wait.stop_requested && wait.stop_requested()) ||
        std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(wait.poll);
  }
  return end(std::nullopt);
}

// The comparison is strict: exactly 8 GiB gives 1024, 12 GiB gives 2048, and an unknown size gives
// 1024.
std::uint32_t nv_heap_size_mib(const HardwareInfo& hardware) {
  return hardware.vram_bytes && *hardware.vram_bytes > kEightGiB ? 2048 : 1024;
}

std::string quote_powershell(std::string_view text) {
  // PowerShell ends a single-quoted string at any of ' ‘ ’ ‚ ‛, so a folder such as
  // "Player’s games" would otherwise close the string and run the rest as script.
  static constexpr std::string_view kQuotes[] = {"'", "\u2018", "\u2019", "\u201a", "\u201b"};
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    bool doubled = false;
    for (std::string_view q : kQuotes) {
      if (text.substr(i).starts_with(q)) {
        out += q;
        out += q;
        i += q.size();
        doubled = true;
        break;
      }
    }
    // Copies one byte at a time. This cannot misread other characters, because in UTF-8 a
    // continuation byte never begins a quotation mark.
    if (!doubled) out += text[i++];
  }
  return out;
}

// The script exits with the elevated process's own code, which needs both -Wait and -PassThru.
// -ErrorAction Stop sends a refused or failed start to the catch block, whose 1223 must stay equal
// to kElevationDeclined. Doubled braces are fmt's escape for single ones.
std::string nv_heap_script(const fs::path& core_exe, const fs::path& core_folder,
                           std::uint32_t size_mib) {
  return fmt::format(
      "try {{ $p = Start-Process -FilePath {} -ArgumentList '{}','--mb','{}' -WorkingDirectory {} "
      "-Verb RunAs -Wait -PassThru -WindowStyle Hidden -ErrorAction Stop; exit $p.ExitCode }} "
      "catch {{ exit 1223 }}",
      quoted(core_exe), "nv-profile", size_mib, quoted(core_folder));
}

HeapRaise raise_nv_heap_elevated(const fs::path& core_exe, const fs::path& core_folder,
                                 std::uint32_t size_mib) {
  platform::ElevatedRequest request{core_exe,
                                    {"nv-profile", "--mb", std::to_string(size_mib)},
                                    core_folder,
                                    nv_heap_script(core_exe, core_folder, size_mib)};
  auto outcome = platform::run_elevated(request);
  if (!outcome.started) return {false, 0, false};
  // A decline can show in either the flag or the exit code. Past this point accepted means only
  // that the step ran; a non-zero code still makes succeeded() false.
  if (!outcome.accepted || outcome.exit_code == kElevationDeclined) {
    return {false, outcome.exit_code};
  }
  return {true, outcome.exit_code};
}

bool heap_declined_marker_exists() {
  auto marker = core_appdata_file(kHeapDeclinedMarker);
  return marker && is_regular_file_at(*marker);
}

void write_core_marker(std::string_view name, std::string_view content) {
  auto marker = core_appdata_file(name);
  if (!marker) return;
  std::error_code ec;
  fs::create_directories(marker->parent_path(), ec);
  // The error code is tested, not the return value, which is also false when the folder already
  // exists.
  if (ec) return;
  std::ofstream(*marker, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace velmo
