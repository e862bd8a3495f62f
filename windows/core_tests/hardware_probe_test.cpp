#include "main/hardware_probe.hpp"

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Wine offers DXGI without any adapter: the probe still answers, with the adapter's fields
// absent and the processors and the system filled.
TEST(HardwareProbeOnWindows, AnswersWhenDxgiHasNoAdapter) {
  if (!platform::graphics_adapters().empty()) GTEST_SKIP() << "this machine has an adapter";
  HardwareInfo info = probe_hardware();
  auto j = hardware_info_to_json(info);
  for (const char* key : {"gpu", "vendor", "series", "vramBytes", "driver"}) {
    EXPECT_TRUE(j.at(key).is_null()) << key;
  }
  EXPECT_GE(j.at("logicalCores").get<std::uint64_t>(), 1u);
  EXPECT_EQ(j.at("os").get<std::string>().rfind("Windows", 0), 0u) << j.at("os");
  EXPECT_FALSE(info.adapter_ids.has_value());
}

}  // namespace
}  // namespace velmo
