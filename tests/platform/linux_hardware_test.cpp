// The Linux probe over fixture trees of sysfs and procfs: the laptops and desktops a player has.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/linux/hardware_sources.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform::linux_gpu {
namespace {

namespace fs = std::filesystem;

struct Card {
  std::string pci;  // its PCI address, as sysfs names the device folder
  std::uint32_t vendor, device;
  std::optional<std::uint64_t> amd_vram;  // mem_info_vram_total, written by AMD's driver only
  bool amd_vram_vendor = false;           // mem_info_vram_vendor, for a card with memory chips
};

constexpr std::uint64_t GiB = 1ull << 30;
const Card kIntelIgpu{"0000:00:02.0", 0x8086, 0x46a6};
const Card kIntelArc{"0000:03:00.0", 0x8086, 0x56a0};
const Card kNvidia{"0000:01:00.0", 0x10de, 0x2860};
const Card kAmdApu{"0000:05:00.0", 0x1002, 0x1681, GiB / 2};
const Card kAmdCard{"0000:0a:00.0", 0x1002, 0x744c, 24 * GiB, true};

// sys/class/drm/cardN/device links to the PCI device, as the kernel lays it out; a connector
// folder beside the cards is no card.
Sources lay_out(const test::TempDir& dir, const std::vector<Card>& cards,
                std::map<std::string, std::uint64_t> nvml) {
  int n = 0;
  for (const auto& c : cards) {
    const std::string pci = "sys/devices/pci0000:00/" + c.pci + "/";
    dir.write(pci + "vendor", fmt::format("0x{:04x}\n", c.vendor));
    dir.write(pci + "device", fmt::format("0x{:04x}\n", c.device));
    if (c.amd_vram) dir.write(pci + "mem_info_vram_total", fmt::format("{}\n", *c.amd_vram));
    if (c.amd_vram_vendor) dir.write(pci + "mem_info_vram_vendor", "samsung\n");
    fs::path card = dir / fmt::format("sys/class/drm/card{}", n++);
    fs::create_directories(card);
    fs::create_directories(card.string() + "-eDP-1");
    fs::create_symlink(dir / pci, card / "device");
    if (c.vendor == 0x10de) {
      dir.write("proc/driver/nvidia/gpus/" + c.pci + "/information",
                "Model: \t\t NVIDIA GeForce RTX 4070 Laptop GPU\nIRQ:   140\n");
      dir.write("proc/driver/nvidia/version",
                "NVRM version: NVIDIA UNIX x86_64 Kernel Module  550.54.14  Thu Feb 22 01:44:30 UTC 2024\n");
    }
  }
  Sources s;
  s.sys = dir / "sys";
  s.proc = dir / "proc";
  s.pci_ids = {dir.write("pci.ids", "8086  Intel Corporation\n\t46a6  Alder Lake-P GT2 [Iris Xe Graphics]\n"
                                    "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t744c  Navi 31 [Radeon RX 7900 XT/7900 XTX]\n")};
  s.nvidia_memory = [nvml](const std::string& pci) -> std::optional<std::uint64_t> {
    auto it = nvml.find(pci);
    if (it == nvml.end()) return std::nullopt;
    return it->second;
  };
  return s;
}

TEST(LinuxGpuProbe, TheDiscreteAdapterLeadsAndAnUnknownSizeStaysUnknown) {
  struct Expect {
    std::uint32_t vendor;
    std::optional<std::uint64_t> memory;
  };
  struct Case {
    const char* name;
    std::vector<Card> cards;  // in the kernel's order
    std::map<std::string, std::uint64_t> nvml;
    std::vector<Expect> order;
  };
  const Case cases[] = {
      {"hybrid laptop: Intel then NVIDIA, whose library gives the memory", {kIntelIgpu, kNvidia},
       {{kNvidia.pci, 8 * GiB}}, {{0x10de, 8 * GiB}, {0x8086, std::nullopt}}},
      {"hybrid laptop: AMD APU then NVIDIA without its library", {kAmdApu, kNvidia}, {},
       {{0x10de, std::nullopt}, {0x1002, GiB / 2}}},
      {"NVIDIA alone", {kNvidia}, {{kNvidia.pci, 12 * GiB}}, {{0x10de, 12 * GiB}}},
      {"AMD alone", {kAmdCard}, {}, {{0x1002, 24 * GiB}}},
      {"an AMD APU beside an AMD card", {kAmdApu, kAmdCard}, {}, {{0x1002, 24 * GiB}, {0x1002, GiB / 2}}},
      {"Intel's own card ranks above its integrated adapter", {kIntelIgpu, kIntelArc}, {},
       {{0x8086, std::nullopt}, {0x8086, std::nullopt}}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    auto adapters = adapters_from(lay_out(dir, c.cards, c.nvml));
    ASSERT_EQ(adapters.size(), c.order.size()) << c.name;
    for (size_t i = 0; i < adapters.size(); ++i) {
      EXPECT_EQ(adapters[i].vendor_id, c.order[i].vendor) << c.name << " #" << i;
      EXPECT_EQ(adapters[i].dedicated_video_memory, c.order[i].memory) << c.name << " #" << i;
      EXPECT_FALSE(adapters[i].software) << c.name;
    }
  }
  test::TempDir dir;
  auto arc = adapters_from(lay_out(dir, {kIntelIgpu, kIntelArc}, {}));
  EXPECT_EQ(arc.front().device_id, 0x56a0u);
}

TEST(LinuxGpuProbe, NamesAndDriverComeFromTheDriversOwnFiles) {
  test::TempDir dir;
  auto adapters = adapters_from(lay_out(dir, {kIntelIgpu, kNvidia}, {}));
  ASSERT_EQ(adapters.size(), 2u);
  EXPECT_EQ(adapters[0].description, "NVIDIA GeForce RTX 4070 Laptop GPU");
  EXPECT_EQ(adapters[0].driver_text, "550.54.14");
  EXPECT_EQ(adapters[1].description, "Alder Lake-P GT2 [Iris Xe Graphics]");
  // A tree without cards, or none at all, is an empty answer.
  Sources none;
  none.sys = dir / "nothing";
  EXPECT_TRUE(adapters_from(none).empty());
}

// Without NVIDIA's driver the library is absent; the reader answers none and never fails.
TEST(LinuxGpuProbe, TheManagementLibraryIsOptional) {
  auto reader = nvml_memory_reader();
  auto answer = reader("0000:7f:1f.7");
  EXPECT_FALSE(answer.has_value());
}

}  // namespace
}  // namespace velmo::platform::linux_gpu

#endif
