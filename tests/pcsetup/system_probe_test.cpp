// The probe over adapter lists as the platform reports them, and over a sysfs fixture tree.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "main/hardware_probe.hpp"
#include "pcsetup/system_probe.hpp"
#ifndef _WIN32
#include "platform/linux/hardware_sources.hpp"
#endif
#include "support/temp_dir.hpp"

namespace velmo::pcsetup {
namespace {

using platform::GpuAdapter;
constexpr std::uint64_t GiB = 1ull << 30;

GpuAdapter adapter(std::string name, std::uint32_t vendor, std::optional<std::uint64_t> vram,
                   bool software = false) {
  GpuAdapter a;
  a.description = std::move(name);
  a.vendor_id = vendor;
  a.dedicated_video_memory = vram;
  a.software = software;
  return a;
}

TEST(SystemProbe, TheAdapterFilterKeepsOnlyRealAdapters) {
  struct Case {
    const char* what;
    std::vector<GpuAdapter> adapters;
    std::string gpu;
    std::size_t count;
  };
  const Case cases[] = {
      {"software renderer alone", {adapter("Microsoft Basic Render Driver", 0x1414, 0, true)}, "", 0},
      {"Intel with 0 bytes kept", {adapter("Intel UHD", kVendorIntel, 0)}, "Intel UHD", 1},
      {"another vendor's 0 bytes dropped",
       {adapter("Virtual", 0x1234, 0), adapter("Intel UHD", kVendorIntel, std::nullopt)}, "Intel UHD", 1},
      {"laptop, NVIDIA first",
       {adapter("RTX 4070 Laptop", kVendorNvidia, 8 * GiB), adapter("Intel Iris Xe", kVendorIntel, 0)},
       "RTX 4070 Laptop", 2},
      {"a virtual display adapter before the card",
       {adapter("Virtual Display Adapter", 0x1234, std::nullopt), adapter(std::string("RTX 4070\0\0", 10), kVendorNvidia, 12 * GiB)},
       "RTX 4070", 1},
  };
  for (const auto& c : cases) {
    auto probe = probe_system_from(c.adapters, 32 * GiB);
    EXPECT_EQ(probe.gpu, c.gpu) << c.what;
    // The hardware page names the very same adapter.
    EXPECT_EQ(hardware_from(c.adapters, std::nullopt, 8).gpu.value_or(""), c.gpu) << c.what;
    EXPECT_EQ(probe.adapter_count, c.count) << c.what;
    if (c.gpu.empty()) EXPECT_EQ(probe.vram_gib, 0) << c.what;
  }
}

TEST(SystemProbe, NvidiaDriverVersionsReadAsPlayersKnowThem) {
  struct Case {
    std::optional<std::uint64_t> four_part;
    std::optional<std::string> text;
    std::uint32_t major, minor;
  };
  auto windows = [](std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    return (a << 48) | (b << 32) | (c << 16) | d;
  };
  const Case cases[] = {
      {windows(32, 0, 15, 7216), {}, 572, 16},
      {windows(31, 0, 15, 5222), {}, 552, 22},
      {windows(32, 0, 15, 6094), {}, 560, 94},
      {{}, "550.54.14", 550, 54},
      {{}, "572.16", 572, 16},
  };
  for (const auto& c : cases) {
    GpuAdapter a = adapter("RTX", kVendorNvidia, 12 * GiB);
    a.driver_version = c.four_part;
    a.driver_text = c.text;
    auto probe = probe_system_from({a}, std::nullopt);
    ASSERT_TRUE(probe.nv_driver_known);
    EXPECT_EQ(probe.nv_driver_major, c.major);
    EXPECT_EQ(probe.nv_driver_minor, c.minor);
    EXPECT_EQ(probe.ram_gib, 0);
  }
  GpuAdapter amd = adapter("Radeon", kVendorAmd, 16 * GiB);
  amd.driver_text = "23.40";
  EXPECT_FALSE(probe_system_from({amd}, {}).nv_driver_known);
  GpuAdapter garbled = adapter("RTX", kVendorNvidia, 12 * GiB);
  garbled.driver_text = "unknown";
  EXPECT_FALSE(probe_system_from({garbled}, {}).nv_driver_known);
}

TEST(SystemProbe, HeapSizeAndConsoleLabels) {
  EXPECT_EQ(nv_heap_mib_for_bytes(8 * GiB), 1024u);
  EXPECT_EQ(nv_heap_mib_for_bytes(8 * GiB + 1), 2048u);
  EXPECT_EQ(nv_heap_mib_for_bytes(std::nullopt), 1024u);
  EXPECT_EQ(nv_heap_mib_for_gib(8.0), 1024u);
  EXPECT_EQ(nv_heap_mib_for_gib(12.0), 2048u);
  EXPECT_EQ(nv_heap_mib_for_gib(-1.0), 1024u);
  EXPECT_EQ(nv_heap_mib_for_gib(1e300), 2048u);
  EXPECT_EQ(console_label("series-s"), "Series S");
  EXPECT_EQ(console_label("series-x"), "Series X");
  EXPECT_EQ(console_label("Series-S"), "Series-S");
  EXPECT_EQ(console_label(""), "");
}

#ifndef _WIN32  // the adapters are read from Linux's /sys and /proc there
TEST(SystemProbe, ASysfsTreeGivesTheProbeOfItsCards) {
  test::TempDir dir;
  auto card = [&](int n, const std::string& pci, std::uint32_t vendor, std::uint32_t device) {
    const std::string at = "sys/devices/pci0000:00/" + pci + "/";
    dir.write(at + "vendor", fmt::format("0x{:04x}\n", vendor));
    dir.write(at + "device", fmt::format("0x{:04x}\n", device));
    auto link = dir / fmt::format("sys/class/drm/card{}", n);
    std::filesystem::create_directories(link);
    std::filesystem::create_symlink(dir / at, link / "device");
  };
  card(0, "0000:00:02.0", 0x8086, 0x46a6);
  card(1, "0000:01:00.0", 0x10de, 0x2860);
  dir.write("proc/driver/nvidia/gpus/0000:01:00.0/information", "Model: \t NVIDIA GeForce RTX 4070 Laptop GPU\n");
  dir.write("proc/driver/nvidia/version", "NVRM version: NVIDIA UNIX x86_64 Kernel Module  572.16.02  Mon\n");
  platform::linux_gpu::Sources sources;
  sources.sys = dir / "sys";
  sources.proc = dir / "proc";
  sources.pci_ids = {};
  sources.nvidia_memory = [](const std::string&) { return std::optional<std::uint64_t>(8 * GiB); };

  auto probe = probe_system_from(platform::linux_gpu::adapters_from(sources), 16 * GiB);
  EXPECT_EQ(probe.gpu, "NVIDIA GeForce RTX 4070 Laptop GPU");
  EXPECT_EQ(probe.vendor_id, kVendorNvidia);
  EXPECT_EQ(probe.adapter_count, 2u);
  EXPECT_DOUBLE_EQ(probe.vram_gib, 8.0);
  EXPECT_DOUBLE_EQ(probe.ram_gib, 16.0);
  EXPECT_TRUE(probe.nv_driver_known);
  EXPECT_EQ(probe.nv_driver_major, 572u);
  EXPECT_EQ(probe.nv_driver_minor, 16u);
}
#endif

}  // namespace
}  // namespace velmo::pcsetup
