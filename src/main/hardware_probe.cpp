/*
 * Reduces the system's list of graphics adapters, its version and its processor count to one
 * HardwareInfo, and renders that as JSON. hardware_from walks the adapters in the order given and
 * takes all graphics fields from the first one that counts as a GPU, so they describe the same
 * card. Reading the system is kept to probe_hardware; the other functions work on their arguments
 * alone and can be fed made-up values.
 */
#include "main/hardware_probe.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/environment.hpp"

namespace velmo {

// The version packs four 16-bit parts, the first in the highest bits.
std::string nvidia_driver_text(std::uint64_t v) {
  // The last digit of the third part and the fourth part: 32.0.15.7216 reads 572.16.
  std::uint64_t d = (((v >> 16) & 0xFFFF) % 10) * 10000 + (v & 0xFFFF);
  // For 32.0.15.7216 the sum is 5 * 10000 + 7216 = 57216, split into 572 and 16. The two-digit
  // padding keeps 57205 from reading 572.5.
  return fmt::format("{}.{:02}", d / 100, d % 100);
}

std::string four_part_driver_text(std::uint64_t v) {
  return fmt::format("{}.{}.{}.{}", (v >> 48) & 0xFFFF, (v >> 32) & 0xFFFF, (v >> 16) & 0xFFFF, v & 0xFFFF);
}

std::optional<std::uint32_t> nvidia_series(const std::string& name, std::uint32_t device_id) {
  std::string upper = name;
  // Plain ASCII upper-casing, independent of the locale; other bytes stay as they are.
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // A name that already says what the card is needs no series.
  for (const char* word : {"RTX", "GTX", "GEFORCE", "QUADRO", "TITAN", "NVIDIA"}) {
    if (upper.find(word) != std::string::npos) return std::nullopt;
  }
  struct Range {
    std::uint32_t from, to, series;
  };
  static constexpr Range ranges[] = {
      {0x2B80, 0x2DFF, 50}, {0x2F00, 0x2F7F, 50}, {0x2680, 0x28FF, 40},
      {0x2200, 0x227F, 30}, {0x2400, 0x25FF, 30}, {0x1E00, 0x1F7F, 20},
  };
  // Both ends belong to a range: 0x2684 gives 40, while 0x2E00 falls between two ranges and gives
  // no series.
  for (const auto& r : ranges) {
    if (device_id >= r.from && device_id <= r.to) return r.series;
  }
  return std::nullopt;
}

std::string os_text(const std::optional<platform::OsVersion>& os) {
  if (!os) return "Windows";
  if (os->family == "Windows") {
    // Windows 11 still reports version 10.0, so the build number decides: 22631 reads "Windows 11
    // · 10.0.22631", 19045 reads "Windows · 10.0.19045".
    return fmt::format("{} \u00B7 {}.{}.{}", os->build >= 22000 ? "Windows 11" : "Windows", os->major,
                       os->minor, os->build);
  }
  return fmt::format("{} \u00B7 {}", os->family, os->release);
}

bool counts_as_gpu(const platform::GpuAdapter& adapter) {
  if (adapter.software) return false;
  if (adapter.dedicated_video_memory.value_or(0) > 0) return true;
  return adapter.vendor_id == kVendorAmd || adapter.vendor_id == kVendorNvidia ||
         adapter.vendor_id == kVendorIntel;
}

std::string adapter_name(const platform::GpuAdapter& adapter) {
  // Without a NUL, find returns npos and substr keeps the whole description.
  return adapter.description.substr(0, adapter.description.find('\0'));
}

HardwareInfo hardware_from(const std::vector<platform::GpuAdapter>& adapters,
                           const std::optional<platform::OsVersion>& os, std::uint64_t cores) {
  HardwareInfo info;
  info.logical_cores = cores == 0 ? 1 : cores;
  info.os = os_text(os);
  for (const auto& a : adapters) {
    if (!counts_as_gpu(a)) continue;
    std::string name = adapter_name(a);
    info.gpu = name;
    info.vendor = a.vendor_id;
    info.vram_bytes = a.dedicated_video_memory;
    if (a.vendor_id == kVendorNvidia) info.series = nvidia_series(name, a.device_id);
    if (a.driver_version) {
      info.driver = a.vendor_id == kVendorNvidia ? nvidia_driver_text(*a.driver_version)
                                                 : four_part_driver_text(*a.driver_version);
      info.adapter_ids = AdapterIds{a.vendor_id, a.device_id, *a.driver_version};
    } else if (a.driver_text) {
      info.driver = *a.driver_text;
      // A driver known by its text alone gets version 0 here; with neither version nor text,
      // adapter_ids stays empty.
      info.adapter_ids = AdapterIds{a.vendor_id, a.device_id, 0};
    }
    break;
  }
  return info;
}

HardwareInfo probe_hardware() {
  return hardware_from(platform::graphics_adapters(), platform::os_version(),
                       platform::logical_processors());
}

nlohmann::ordered_json hardware_info_to_json(const HardwareInfo& info) {
  // An absent value becomes an explicit null, so the set of keys is the same on every PC.
  auto opt = [](const auto& v) -> nlohmann::ordered_json {
    if (v) return *v;
    return nullptr;
  };
  nlohmann::ordered_json j;
  j["gpu"] = opt(info.gpu);
  j["vendor"] = opt(info.vendor);
  j["series"] = opt(info.series);
  j["vramBytes"] = opt(info.vram_bytes);
  j["logicalCores"] = info.logical_cores;
  j["os"] = info.os;
  j["driver"] = opt(info.driver);
  return j;
}

}  // namespace velmo
