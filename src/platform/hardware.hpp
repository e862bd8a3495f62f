// What the system says of its graphics adapters and its version. The launcher's own rules
// (which adapter, the driver text, the series) are applied above this layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo::platform {

struct GpuAdapter {
  std::string description;  // UTF-8, without padding
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
  // None where the system does not say (on Linux only some drivers do): an unknown size is
  // never taken for a small one.
  std::optional<std::uint64_t> dedicated_video_memory;
  bool software = false;
  // The user-mode driver version as Windows reports it (four 16-bit parts).
  std::optional<std::uint64_t> driver_version;
  // A driver version text where the system gives one directly instead.
  std::optional<std::string> driver_text;
};

// Adapters in the order the system prefers for high performance: a discrete adapter before an
// integrated one (DXGI's own preference on Windows; on Linux by vendor and memory).
std::vector<GpuAdapter> graphics_adapters();

struct OsVersion {
  std::string family;  // "Windows", or this system's name
  std::uint32_t major = 0, minor = 0, build = 0;
  std::string release;  // the version as the system writes it, where it is not major.minor.build
};

std::optional<OsVersion> os_version();

}  // namespace velmo::platform
