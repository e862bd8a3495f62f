// The Unicode lower case, the same under Linux and Windows for what mod file names hold.
#include <gtest/gtest.h>

#include "platform/text_case.hpp"

namespace velmo::platform {
namespace {

TEST(PlatformUnicodeLower, MapsEveryScriptAndEndsAWordWithAFinalSigma) {
  const std::pair<const char*, const char*> cases[] = {
      {"Plugins/A.DLL", "plugins/a.dll"},
      {"ÄÖÜ/ÉÈ", "äöü/éè"},
      {"ПЛАГИН.asi", "плагин.asi"},
      {"ΟΔΟΣ/x", "οδος/x"},
      {"ΣΑ", "σα"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unicode_lower(in), out) << in;
}

}  // namespace
}  // namespace velmo::platform
