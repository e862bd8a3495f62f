// Where the Linux probe reads the graphics adapters: the kernel's trees and NVIDIA's management
// library. Tests bring fixture trees and a stand-in for the library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/hardware.hpp"

namespace velmo::platform::linux_gpu {

struct Sources {
  std::filesystem::path sys = "/sys";    // class/drm/card*/device
  std::filesystem::path proc = "/proc";  // driver/nvidia/...
  std::vector<std::filesystem::path> pci_ids = {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};
  // The video memory NVIDIA's driver reports for the card at a PCI address ("0000:01:00.0"),
  // or none when its library is not there or does not answer.
  std::function<std::optional<std::uint64_t>(const std::string& pci_address)> nvidia_memory;
};

// The adapters in the given trees, discrete before integrated, then by known video memory.
std::vector<GpuAdapter> adapters_from(const Sources& sources);

// The video memory of an NVIDIA card as the driver's library `libnvidia-ml` reports it. The
// library is loaded at the first question and released with the reader; without it every
// answer is none.
std::function<std::optional<std::uint64_t>(const std::string&)> nvml_memory_reader();

}  // namespace velmo::platform::linux_gpu
