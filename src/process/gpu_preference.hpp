// The two system settings that decide whether the game runs well on a PC with an NVIDIA card or
// two adapters: the per-application graphics preference, and the NVIDIA driver's shader heap for
// the core, which is too small by default and ends in a lost device when it fills.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/hardware_probe.hpp"
#include "main/process_slot.hpp"

namespace velmo {

inline constexpr std::string_view kGpuPreferencesKey =
    R"(HKCU\Software\Microsoft\DirectX\UserGpuPreferences)";
inline constexpr std::string_view kHighPerformanceGpu = "GpuPreference=2;";
inline constexpr std::string_view kHeapDeclinedMarker = "nv-heap-declined.txt";
inline constexpr std::string_view kProfileSetMarker = "nv-profile-set.txt";
// The elevated step's answer when the player declined or the start failed.
inline constexpr std::uint32_t kElevationDeclined = 1223;

// True when this call wrote the high-performance preference for the core.
bool ensure_gpu_preference(const std::filesystem::path& core_exe);

// How long the heap check may take, and when it must give up early.
struct NvCheckWait {
  std::chrono::milliseconds limit = std::chrono::seconds(20);
  std::chrono::milliseconds poll = std::chrono::milliseconds(50);
  std::function<bool()> stop_requested;  // empty: never
  // The running operation's slot: the check's child sits in it while it runs, so that a stop
  // (the window's close among them) ends it at once, not at the next poll after the launcher
  // may already have gone. None: the child is the check's own.
  ProcessSlotCell* slot = nullptr;
};

// The exit code of `nv-profile --check` (1: the heap must be raised), or nothing when the core
// could not be started, did not answer in time, a stop was requested meanwhile or the check was
// ended by one.
std::optional<std::uint32_t> nv_profile_check(const std::filesystem::path& core_exe,
                                              const std::filesystem::path& core_folder,
                                              const NvCheckWait& wait = {});

// 2048 MiB on a card with more than 8 GiB of video memory, else 1024.
std::uint32_t nv_heap_size_mib(const HardwareInfo& hardware);

// Every character PowerShell reads as a single quotation mark, doubled.
std::string quote_powershell(std::string_view text);
std::string nv_heap_script(const std::filesystem::path& core_exe,
                           const std::filesystem::path& core_folder, std::uint32_t size_mib);

struct HeapRaise {
  bool accepted = false;  // it ran and the player did not decline
  std::uint32_t exit_code = 0;
  bool started = true;  // false: PowerShell could not be started, so nothing was asked
  bool succeeded() const { return accepted && exit_code == 0; }
};
// Runs `nv-profile --mb <size>` with administrator rights after the player's approval.
HeapRaise raise_nv_heap_elevated(const std::filesystem::path& core_exe,
                                 const std::filesystem::path& core_folder, std::uint32_t size_mib);

// The markers in the core's per-user folder; best effort, nothing without that folder.
bool heap_declined_marker_exists();
void write_core_marker(std::string_view name, std::string_view content);

}  // namespace velmo
