#include "main/hardware_probe.hpp"

#include <gtest/gtest.h>

namespace velmo {
namespace {

platform::GpuAdapter adapter(std::string name, std::uint32_t vendor, std::uint32_t device,
                             std::optional<std::uint64_t> driver, bool software = false) {
  platform::GpuAdapter a;
  a.description = std::move(name);
  a.vendor_id = vendor;
  a.device_id = device;
  a.dedicated_video_memory = 8ull << 30;
  a.driver_version = driver;
  a.software = software;
  return a;
}

constexpr std::uint64_t version(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
  return (a << 48) | (b << 32) | (c << 16) | d;
}

TEST(HardwareProbe, DriverTexts) {
  EXPECT_EQ(nvidia_driver_text(version(32, 0, 15, 7216)), "572.16");
  EXPECT_EQ(nvidia_driver_text(version(32, 0, 15, 7205)), "572.05");
  EXPECT_EQ(four_part_driver_text(version(31, 0, 101, 5333)), "31.0.101.5333");
}

TEST(HardwareProbe, SeriesFromDeviceIdOnlyForGenericNames) {
  struct Case {
    const char* name;
    std::uint32_t device;
    std::optional<std::uint32_t> series;
  };
  const Case cases[] = {
      {"Graphics Device", 0x2786, 40}, {"NVIDIA GeForce RTX 4070", 0x2786, std::nullopt},
      {"graphics device", 0x2B85, 50}, {"Graphics Device", 0x2F7F, 50},
      {"Graphics Device", 0x2F80, std::nullopt}, {"Graphics Device", 0x2204, 30},
      {"Graphics Device", 0x2504, 30}, {"Graphics Device", 0x1E07, 20},
      {"Graphics Device", 0x1C03, std::nullopt}, {"Titan-class", 0x2786, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(nvidia_series(c.name, c.device), c.series) << c.name << " " << c.device;
}

TEST(HardwareProbe, OsTexts) {
  EXPECT_EQ(os_text(platform::OsVersion{"Windows", 10, 0, 22631, ""}), "Windows 11 \u00B7 10.0.22631");
  EXPECT_EQ(os_text(platform::OsVersion{"Windows", 10, 0, 22000, ""}), "Windows 11 \u00B7 10.0.22000");
  EXPECT_EQ(os_text(platform::OsVersion{"Windows", 10, 0, 21999, ""}), "Windows \u00B7 10.0.21999");
  EXPECT_EQ(os_text(std::nullopt), "Windows");
}

TEST(HardwareProbe, SoftwareOnlyAdapterGivesNoGpu) {
  auto info = hardware_from({adapter("Microsoft Basic Render Driver", 0x1414, 0x8c, version(1, 0, 0, 0), true)},
                            platform::OsVersion{"Windows", 10, 0, 22631, ""}, 0);
  auto j = hardware_info_to_json(info);
  EXPECT_EQ(j.dump(), R"({"gpu":null,"vendor":null,"series":null,"vramBytes":null,"logicalCores":1,"os":"Windows 11 · 10.0.22631","driver":null})");
}

TEST(HardwareProbe, FirstRealAdapterIsChosenAndKeysKeepTheirOrder) {
  std::string padded("Graphics Device\0\0\0", 18);
  auto info = hardware_from({adapter("Software", 0x1414, 1, std::nullopt, true),
                             adapter(padded, kVendorNvidia, 0x2786, version(32, 0, 15, 7216)),
                             adapter("Intel(R) UHD", kVendorIntel, 0x9a49, version(31, 0, 101, 5333))},
                            std::nullopt, 16);
  EXPECT_EQ(info.gpu, "Graphics Device");
  EXPECT_EQ(info.series, 40u);
  // A buffer that is not zeroed past the name's end: the name still ends at its NUL.
  std::string unzeroed("Radeon RX 7900\0\0\xC3\xA1\xC2\x8A\xC2\xA0\x01\0junk", 24);
  EXPECT_EQ(hardware_from({adapter(unzeroed, kVendorAmd, 0x744c, std::nullopt)}, std::nullopt, 4).gpu,
            "Radeon RX 7900");
  EXPECT_EQ(info.driver, "572.16");
  ASSERT_TRUE(info.adapter_ids);
  EXPECT_EQ(info.adapter_ids->device, 0x2786u);
  // The identifiers stay in memory.
  auto j = hardware_info_to_json(info);
  EXPECT_FALSE(j.contains("adapterIds"));
  EXPECT_EQ(j["logicalCores"], 16);
  // A driver whose version cannot be read leaves only the driver absent.
  auto no_driver = hardware_from({adapter("Radeon", kVendorAmd, 0x73bf, std::nullopt)}, std::nullopt, 4);
  EXPECT_EQ(no_driver.gpu, "Radeon");
  EXPECT_FALSE(no_driver.driver);
  EXPECT_FALSE(no_driver.adapter_ids);
  EXPECT_FALSE(no_driver.series);
}

// Linux knows the size of few drivers' memory: a size not given is sent as null, never as 0.
TEST(HardwareProbe, AnUnknownVideoMemoryStaysUnknown) {
  auto a = adapter("Intel(R) Iris(R) Xe Graphics", kVendorIntel, 0x46a6, std::nullopt);
  a.dedicated_video_memory.reset();
  auto info = hardware_from({a}, std::nullopt, 8);
  EXPECT_EQ(info.gpu, "Intel(R) Iris(R) Xe Graphics");
  EXPECT_FALSE(info.vram_bytes);
  EXPECT_TRUE(hardware_info_to_json(info)["vramBytes"].is_null());
}

TEST(HardwareProbe, ThisMachineAnswersWithoutFailing) {
  auto info = probe_hardware();
  EXPECT_GE(info.logical_cores, 1u);
  EXPECT_FALSE(info.os.empty());
}

}  // namespace
}  // namespace velmo
