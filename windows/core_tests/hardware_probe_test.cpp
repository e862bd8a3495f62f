#include "main/hardware_probe.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/environment.hpp"
#include "platform/windows/dxgi_adapters.hpp"

namespace velmo {
namespace {

// Whatever DXGI offers (Wine may offer no adapter, or one of its own), the probe answers: the
// processors and the system always, the adapter's fields exactly when a real adapter exists.
TEST(HardwareProbeOnWindows, AnswersWithOrWithoutAnAdapter) {
  auto adapters = platform::graphics_adapters();
  HardwareInfo info = probe_hardware();
  auto j = hardware_info_to_json(info);
  EXPECT_GE(j.at("logicalCores").get<std::uint64_t>(), 1u);
  EXPECT_EQ(j.at("os").get<std::string>().rfind("Windows", 0), 0u) << j.at("os");

  auto real = std::find_if(adapters.begin(), adapters.end(),
                           [](const platform::GpuAdapter& a) { return !a.software; });
  if (real == adapters.end()) {
    for (const char* key : {"gpu", "vendor", "series", "vramBytes", "driver"}) {
      EXPECT_TRUE(j.at(key).is_null()) << key;
    }
    EXPECT_FALSE(info.adapter_ids.has_value());
  } else {
    EXPECT_EQ(j.at("gpu"), real->description);
    EXPECT_EQ(j.at("vendor"), real->vendor_id);
    EXPECT_EQ(j.at("vramBytes"), real->dedicated_video_memory);
    EXPECT_EQ(info.adapter_ids.has_value(),
              real->driver_version.has_value() || real->driver_text.has_value());
  }
}

// DXGI with no adapter at all, whichever way it says so: the list ends at the first index and the
// probe answers with the adapter's fields empty.
TEST(HardwareProbeOnWindows, NoAdapterFromDxgiLeavesTheAdapterFieldsEmpty) {
  const std::vector<HRESULT> answers = {DXGI_ERROR_NOT_FOUND, E_FAIL, S_OK};  // S_OK: but none
  for (HRESULT answer : answers) {
    std::vector<UINT> asked;
    auto adapters = platform::win::adapters_from([&](UINT i, IDXGIAdapter1** out) {
      asked.push_back(i);
      *out = nullptr;
      return answer;
    });
    EXPECT_TRUE(adapters.empty()) << answer;
    EXPECT_EQ(asked, std::vector<UINT>{0}) << answer;

    HardwareInfo info = hardware_from(adapters, platform::os_version(), platform::logical_processors());
    auto j = hardware_info_to_json(info);
    for (const char* key : {"gpu", "vendor", "series", "vramBytes", "driver"}) {
      EXPECT_TRUE(j.at(key).is_null()) << key;
    }
    EXPECT_FALSE(info.adapter_ids.has_value());
    EXPECT_EQ(j.at("os").get<std::string>().rfind("Windows", 0), 0u) << j.at("os");
  }
}

}  // namespace
}  // namespace velmo
