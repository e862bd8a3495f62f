// Graphics adapters from the kernel's DRM devices in sysfs; the NVIDIA driver's own files give
// the model and the driver version where it is loaded, and its library the video memory.
#include "platform/hardware.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/utsname.h>

#include "platform/linux/hardware_sources.hpp"

namespace velmo::platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_line(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::optional<std::uint64_t> read_number(const fs::path& p) {
  auto line = read_line(p);
  if (!line || line->empty()) return std::nullopt;
  try {
    size_t used = 0;
    auto v = std::stoull(*line, &used, 0);
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

std::string trim(std::string s) {
  auto b = s.find_first_not_of(" \t");
  auto e = s.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, e - b + 1);
}

// The model line of the NVIDIA driver's description of the card at this PCI address.
std::optional<std::string> nvidia_model(const fs::path& proc, const std::string& pci_address) {
  std::ifstream in(proc / "driver/nvidia/gpus" / pci_address / "information");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("Model:")) return trim(line.substr(6));
  }
  return std::nullopt;
}

std::optional<std::string> nvidia_driver_version(const fs::path& proc) {
  std::ifstream in(proc / "driver/nvidia/version");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // "NVRM version: NVIDIA UNIX x86_64 Kernel Module  550.54.14  ..."
  std::istringstream words(line);
  std::string w;
  while (words >> w) {
    if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0])) && w.find('.') != std::string::npos) {
      return w;
    }
  }
  return std::nullopt;
}

// The device's name from the PCI id list, where the system has one.
std::optional<std::string> pci_ids_name(const std::vector<fs::path>& files, std::uint32_t vendor,
                                        std::uint32_t device) {
  for (const auto& file : files) {
    std::ifstream in(file);
    if (!in) continue;
    char vendor_hex[8], device_hex[8];
    std::snprintf(vendor_hex, sizeof vendor_hex, "%04x", vendor);
    std::snprintf(device_hex, sizeof device_hex, "%04x", device);
    std::string line;
    bool in_vendor = false;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line[0] != '\t') {
        in_vendor = line.starts_with(vendor_hex);
        continue;
      }
      if (in_vendor && line.size() > 6 && line[1] != '\t' && line.compare(1, 4, device_hex) == 0) {
        return trim(line.substr(5));
      }
    }
  }
  return std::nullopt;
}

constexpr std::uint32_t kNvidia = 0x10DE, kAmd = 0x1002, kIntel = 0x8086;

// Whether the adapter has memory of its own, from what the vendor's cards are. NVIDIA makes no
// integrated PC adapter. Intel's are integrated but for its Arc cards. AMD's driver names the
// maker of the memory chips only for a card that has them, never for an APU.
bool is_discrete(std::uint32_t vendor, std::uint32_t device, const fs::path& sysfs_device) {
  switch (vendor) {
    case kNvidia:
      return true;
    case kIntel:
      // DG1, Alchemist (DG2) and Battlemage.
      return device == 0x4905 || device == 0x4906 || device == 0x4907 || device == 0x4908 ||
             (device >= 0x5690 && device <= 0x56BF) || (device >= 0xE202 && device <= 0xE2FF);
    case kAmd: {
      std::error_code ec;
      return fs::exists(sysfs_device / "mem_info_vram_vendor", ec);
    }
    default:
      return false;
  }
}

}  // namespace

namespace linux_gpu {

std::vector<GpuAdapter> adapters_from(const Sources& src) {
  struct Found {
    GpuAdapter adapter;
    bool discrete = false;
  };
  std::vector<Found> found;
  std::error_code ec;
  std::vector<fs::path> cards;
  for (const auto& entry : fs::directory_iterator(src.sys / "class/drm", ec)) {
    auto name = entry.path().filename().string();
    // card0, card1 ... but not the connectors (card0-HDMI-A-1).
    if (name.starts_with("card") && name.find('-') == std::string::npos) cards.push_back(entry.path());
  }
  std::sort(cards.begin(), cards.end());
  for (const auto& card : cards) {
    fs::path device = card / "device";
    auto vendor = read_number(device / "vendor");
    auto dev_id = read_number(device / "device");
    GpuAdapter a;
    if (!vendor || !dev_id) {
      a.software = true;  // a display without a PCI device: a simple frame buffer
      a.description = "Basic Render Driver";
      found.push_back({std::move(a), false});
      continue;
    }
    a.vendor_id = static_cast<std::uint32_t>(*vendor);
    a.device_id = static_cast<std::uint32_t>(*dev_id);
    std::string pci_address = fs::canonical(device, ec).filename().string();
    // AMD's driver writes the size of the card's memory; for NVIDIA only its library knows it.
    a.dedicated_video_memory = read_number(device / "mem_info_vram_total");
    if (!a.dedicated_video_memory && a.vendor_id == kNvidia && src.nvidia_memory && !pci_address.empty()) {
      a.dedicated_video_memory = src.nvidia_memory(pci_address);
    }
    if (a.vendor_id == kNvidia) {
      if (auto model = nvidia_model(src.proc, pci_address)) a.description = *model;
      a.driver_text = nvidia_driver_version(src.proc);
    }
    if (a.description.empty()) {
      a.description = pci_ids_name(src.pci_ids, a.vendor_id, a.device_id).value_or("Graphics Device");
    }
    if (!a.driver_text) {
      auto driver = fs::read_symlink(device / "driver", ec);
      if (!ec && !driver.empty()) a.driver_text = driver.filename().string();
    }
    bool discrete = is_discrete(a.vendor_id, a.device_id, device);
    found.push_back({std::move(a), discrete});
  }
  // As a high-performance preference orders them: a discrete card first, then the larger
  // memory, a size not known after every known one.
  std::stable_sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
    if (x.discrete != y.discrete) return x.discrete;
    auto mx = x.adapter.dedicated_video_memory, my = y.adapter.dedicated_video_memory;
    if (mx.has_value() != my.has_value()) return mx.has_value();
    return mx && *mx > *my;
  });
  std::vector<GpuAdapter> adapters;
  for (auto& f : found) adapters.push_back(std::move(f.adapter));
  return adapters;
}

}  // namespace linux_gpu

std::vector<GpuAdapter> graphics_adapters() {
  linux_gpu::Sources sources;
  sources.nvidia_memory = linux_gpu::nvml_memory_reader();
  return linux_gpu::adapters_from(sources);
}

std::optional<OsVersion> os_version() {
  struct utsname u {};
  if (::uname(&u) != 0) return std::nullopt;
  OsVersion v;
  v.family = u.sysname;
  v.release = u.release;
  std::sscanf(u.release, "%u.%u.%u", &v.major, &v.minor, &v.build);
  return v;
}

}  // namespace velmo::platform
