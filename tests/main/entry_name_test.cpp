// The one rule for names inside archives, on Linux and under Wine alike.
#include <gtest/gtest.h>

#include "main/entry_name.hpp"
#include "support/entry_name_cases.hpp"

namespace velmo {
namespace {

TEST(EntryNamePath, GivesAPlaceInsideTheFolderOrSaysWhyNot) {
  for (const auto& c : test::entry_name_cases()) {
    auto got = entry_name_path(c.name);
    if (c.path) {
      ASSERT_TRUE(got) << c.name << ": " << entry_name_refusal(got.error());
      EXPECT_EQ(test::generic_text(*got), *c.path) << c.name;
      EXPECT_FALSE(got->has_root_name()) << c.name;
      EXPECT_FALSE(got->is_absolute()) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error(), c.fault) << c.name;
    }
  }
}

}  // namespace
}  // namespace velmo
