// The PC's main graphics adapter, its driver, its processors and the system version.
// The probe never fails: whatever cannot be read is absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/hardware.hpp"

namespace velmo {

struct AdapterIds {
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  std::uint64_t driver_version = 0;
  bool operator==(const AdapterIds&) const = default;
};

struct HardwareInfo {
  std::optional<std::string> gpu;
  std::optional<std::uint32_t> vendor;
  std::optional<std::uint32_t> series;
  std::optional<std::uint64_t> vram_bytes;
  std::uint64_t logical_cores = 1;
  std::string os;
  std::optional<std::string> driver;
  std::optional<AdapterIds> adapter_ids;  // in memory only, never sent
};

inline constexpr std::uint32_t kVendorNvidia = 4318;
inline constexpr std::uint32_t kVendorAmd = 4098;
inline constexpr std::uint32_t kVendorIntel = 32902;

// The one rule for which adapter is the player's GPU, wherever one is named: the first that is
// not a software renderer and either has video memory of its own or comes from AMD, NVIDIA or
// Intel (a virtual display adapter has neither).
bool counts_as_gpu(const platform::GpuAdapter& adapter);
// The adapter's description up to its first NUL: what follows is padding, or whatever the
// driver left in the buffer.
std::string adapter_name(const platform::GpuAdapter& adapter);

HardwareInfo probe_hardware();
// The launcher's rules over what the system reported (adapter choice, driver text, series).
HardwareInfo hardware_from(const std::vector<platform::GpuAdapter>& adapters,
                           const std::optional<platform::OsVersion>& os, std::uint64_t cores);

std::string nvidia_driver_text(std::uint64_t driver_version);
std::string four_part_driver_text(std::uint64_t driver_version);
std::optional<std::uint32_t> nvidia_series(const std::string& name, std::uint32_t device_id);
std::string os_text(const std::optional<platform::OsVersion>& os);

nlohmann::ordered_json hardware_info_to_json(const HardwareInfo& info);

}  // namespace velmo
