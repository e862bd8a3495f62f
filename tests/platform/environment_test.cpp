#include "platform/environment.hpp"

#include <gtest/gtest.h>

#include "platform/dll_search.hpp"
#include "platform/environment_names.hpp"
#include "platform_test_support.hpp"

namespace velmo::platform {
namespace {

TEST(PlatformEnvironment, SetReadAndRemoveKeepEmptyAndNonAsciiValues) {
  test::ScopedEnv guard("VELMO_TEST_VALUE", std::nullopt);
  EXPECT_EQ(get_env("VELMO_TEST_VALUE"), std::nullopt);
  set_env("VELMO_TEST_VALUE", R"(C:\Users\Zoé\AppData — ✓)");
  EXPECT_EQ(get_env("VELMO_TEST_VALUE"), R"(C:\Users\Zoé\AppData — ✓)");
  // Set and empty is not the same as unset.
  set_env("VELMO_TEST_VALUE", "");
  EXPECT_EQ(get_env("VELMO_TEST_VALUE"), "");
  unset_env("VELMO_TEST_VALUE");
  EXPECT_EQ(get_env("VELMO_TEST_VALUE"), std::nullopt);
}

TEST(PlatformEnvironment, ChildrenInheritTheChangedEnvironment) {
  test::ScopedEnv set("VELMO_TEST_INHERITED", "from the launcher é");
  test::ScopedEnv unset("VELMO_TEST_REMOVED", std::nullopt);
  auto r = test::run_fake({"env", "VELMO_TEST_INHERITED", "VELMO_TEST_REMOVED"});
  EXPECT_EQ(r.out, "VELMO_TEST_INHERITED=from the launcher é\nVELMO_TEST_REMOVED unset\n");
}

TEST(PlatformEnvironment, NamesListTheVariablesOfThisProcess) {
  test::ScopedEnv set("VELMO_TEST_LISTED", "1");
  auto names = environment_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "VELMO_TEST_LISTED"), names.end());
  for (const auto& n : names) EXPECT_EQ(n.find('=', 1), std::string::npos) << n;
}

TEST(PlatformEnvironment, ExecutablePathNamesThisTestProgram) {
  auto exe = executable_path();
  ASSERT_TRUE(exe.has_value());
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(*exe));
  EXPECT_EQ(exe->stem().string().rfind("velmo_platform_tests", 0), 0u) << exe->string();
}

void use_six_mebibytes_of_stack(void* done) {
  volatile char big[6 << 20];
  for (size_t i = 0; i < sizeof(big); i += 4096) big[i] = 1;
  *static_cast<bool*>(done) = big[0] == 1;
}

TEST(PlatformEnvironment, AThreadGetsTheStackSizeItAskedFor) {
  bool done = false;
  EXPECT_TRUE(run_on_thread_with_stack(8u << 20, use_six_mebibytes_of_stack, &done));
  EXPECT_TRUE(done);
}

TEST(PlatformEnvironment, ProcessorsAreCountedAndTheDllSearchCanBeLimited) {
  EXPECT_GE(logical_processors(), 1u);
  EXPECT_EQ(restrict_dll_search(), std::nullopt);
}

}  // namespace
}  // namespace velmo::platform
