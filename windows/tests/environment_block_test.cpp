#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform_test_support.hpp"

namespace velmo::platform {
namespace {

// Windows compares variable names without regard to case: a change must replace the variable
// it names, never stand beside it as a second entry the child may read instead.
TEST(WindowsEnvironmentBlock, AChangeReplacesTheVariableWhateverItsCase) {
  test::ScopedEnv existing("VELMO_TEST_MIXED", "old");
  ChildSpec spec;
  spec.args = {"env", "VELMO_TEST_MIXED", "VELMO_TEST_GONE"};
  spec.env = {{"velmo_test_mixed", "new"}, {"Velmo_Test_Gone", std::nullopt}};
  test::ScopedEnv gone("VELMO_TEST_GONE", "there");
  auto r = test::run_child(spec);
  EXPECT_EQ(r.out, "VELMO_TEST_MIXED=new\nVELMO_TEST_GONE unset\n");
}

}  // namespace
}  // namespace velmo::platform
