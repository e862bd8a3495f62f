// A quick picture of the machine for the PC checks: the main graphics adapter, its memory, how
// many real adapters there are, the NVIDIA driver's version and the installed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hardware.hpp"

namespace velmo::pcsetup {

struct SystemProbe {
  std::string gpu;  // the first kept adapter's name; empty without one
  double vram_gib = 0;
  std::size_t adapter_count = 0;
  double ram_gib = 0;
  bool nv_driver_known = false;
  std::uint32_t nv_driver_major = 0;
  std::uint32_t nv_driver_minor = 0;
  std::uint32_t vendor_id = 0;
};

// NVIDIA's version as players know it (572.16): from Windows' four-part user-mode version
// (32.0.15.7216), or from a text that starts with major.minor as the Linux driver writes it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> nvidia_driver_parts(
    const platform::GpuAdapter& adapter);

SystemProbe probe_system_from(const std::vector<platform::GpuAdapter>& adapters,
                              std::optional<std::uint64_t> ram_bytes);
SystemProbe probe_system();

// The shader heap the launcher asks NVIDIA's driver for: 2048 MiB above 8 GiB of video memory,
// else 1024 (also when the size is unknown).
std::uint32_t nv_heap_mib_for_bytes(std::optional<std::uint64_t> vram_bytes);
std::uint32_t nv_heap_mib_for_gib(double vram_gib);
std::uint32_t nv_heap_mib();

// "Series S" and "Series X" for the console profiles; any other value as it is.
std::string console_label(std::string_view value);

}  // namespace velmo::pcsetup
