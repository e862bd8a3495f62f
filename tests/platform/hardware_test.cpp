#include "platform/hardware.hpp"

#include <gtest/gtest.h>

namespace velmo::platform {
namespace {

// A test machine may have no adapter at all (Wine without a display, a server without a GPU):
// the answer is then an empty list, never a crash.
TEST(PlatformHardware, AdaptersAreDescribedWithoutPadding) {
  for (const auto& a : graphics_adapters()) {
    EXPECT_FALSE(a.description.empty());
    if (!a.description.empty()) {
      EXPECT_NE(a.description.back(), '\0') << a.description;
    }
    EXPECT_NE(a.vendor_id, 0u) << a.description;
  }
}

TEST(PlatformHardware, TheSystemVersionIsKnown) {
  auto v = os_version();
  ASSERT_TRUE(v.has_value());
  EXPECT_FALSE(v->family.empty());
#ifdef _WIN32
  EXPECT_EQ(v->family, "Windows");
  EXPECT_GE(v->major, 6u);
  EXPECT_GT(v->build, 0u);
#endif
}

}  // namespace
}  // namespace velmo::platform
