// Graphics adapters from the kernel's DRM devices in sysfs; the NVIDIA driver's own files give
// the model and the driver version where it is loaded.
#include "platform/hardware.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/utsname.h>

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
std::optional<std::string> nvidia_model(const std::string& pci_address) {
  std::ifstream in(fs::path("/proc/driver/nvidia/gpus") / pci_address / "information");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("Model:")) return trim(line.substr(6));
  }
  return std::nullopt;
}

std::optional<std::string> nvidia_driver_version() {
  std::ifstream in("/proc/driver/nvidia/version");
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
std::optional<std::string> pci_ids_name(std::uint32_t vendor, std::uint32_t device) {
  for (const char* file : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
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

}  // namespace

std::vector<GpuAdapter> graphics_adapters() {
  std::vector<GpuAdapter> adapters;
  std::error_code ec;
  std::vector<fs::path> cards;
  for (const auto& entry : fs::directory_iterator("/sys/class/drm", ec)) {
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
      adapters.push_back(std::move(a));
      continue;
    }
    a.vendor_id = static_cast<std::uint32_t>(*vendor);
    a.device_id = static_cast<std::uint32_t>(*dev_id);
    if (auto vram = read_number(device / "mem_info_vram_total")) a.dedicated_video_memory = *vram;
    std::string pci_address = fs::canonical(device, ec).filename().string();
    if (a.vendor_id == 0x10DE) {
      if (auto model = nvidia_model(pci_address)) a.description = *model;
      a.driver_text = nvidia_driver_version();
    }
    if (a.description.empty()) {
      a.description = pci_ids_name(a.vendor_id, a.device_id).value_or("Graphics Device");
    }
    if (!a.driver_text) {
      auto driver = fs::read_symlink(device / "driver", ec);
      if (!ec && !driver.empty()) a.driver_text = driver.filename().string();
    }
    adapters.push_back(std::move(a));
  }
  // Discrete cards, which report their own memory, before integrated ones.
  std::stable_sort(adapters.begin(), adapters.end(), [](const GpuAdapter& x, const GpuAdapter& y) {
    return x.dedicated_video_memory > y.dedicated_video_memory;
  });
  return adapters;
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
