#include "main/data_folder.hpp"

#include <gtest/gtest.h>

#include "platform/environment.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using std::filesystem::path;

struct Case {
  const char* what;
  DataFolderFacts facts;
  std::optional<path> expected;  // none: the choice fails
};

TEST(DataFolder, FirstApplicableRuleWins) {
  const path exe_dir = "/opt/velmo";
  const path roaming = "/home/p/.config";
  const path fixed = path("F:/UserData\\taverin-launcher");
  const Case cases[] = {
      {"portable marker beside the executable", {exe_dir, true, false, roaming}, exe_dir},
      {"portable marker wins over the fixed root", {exe_dir, true, true, roaming}, exe_dir},
      {"no marker: the fixed root", {exe_dir, false, true, roaming}, fixed},
      {"no marker, no fixed root: the per-user folder", {exe_dir, false, false, roaming},
       roaming / "app.velmo.launcher"},
      {"executable's folder unknown: a marker cannot count", {std::nullopt, true, false, roaming},
       roaming / "app.velmo.launcher"},
      {"nothing applies and no per-user folder", {exe_dir, false, false, std::nullopt},
       std::nullopt},
      {"the fixed root needs no per-user folder", {std::nullopt, false, true, std::nullopt}, fixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = choose_data_folder(c.facts);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << got.error().text();
      EXPECT_EQ(got->string(), c.expected->string());
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().text(), "unknown path");
    }
  }
}

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  explicit EnvGuard(std::string name) : name_(std::move(name)), old_(platform::get_env(name_)) {}
  ~EnvGuard() {
    if (old_) {
      platform::set_env(name_, *old_);
    } else {
      platform::unset_env(name_);
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(DataFolder, PerUserFolderFollowsTheXdgConfigurationFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "the XDG folders are Linux's";
#endif
  EnvGuard xdg("XDG_CONFIG_HOME"), home("HOME");
  test::TempDir dir;
  platform::set_env("HOME", (dir / "home").string());

  platform::set_env("XDG_CONFIG_HOME", (dir / "xdg").string());
  auto facts = probe_data_folder_facts();
  // The tests' own folder holds no launcher-config.json, so the installation is not portable.
  EXPECT_FALSE(facts.portable_marker_is_file);
  EXPECT_FALSE(facts.fixed_root_is_folder);
  EXPECT_EQ(*choose_data_folder(facts), dir / "xdg" / "app.velmo.launcher");

  platform::unset_env("XDG_CONFIG_HOME");
  EXPECT_EQ(*choose_data_folder(probe_data_folder_facts()),
            dir / "home" / ".config" / "app.velmo.launcher");
}

TEST(DataFolder, FixedRootIsNeverConsultedOutsideWindows) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows F:/UserData is the fixed data root";
#endif
  // Here "F:/UserData" would be a folder named "F:" in the working folder: even when it exists
  // it must not decide where the launcher's data lives.
  test::TempDir dir;
  std::filesystem::create_directories(dir / "F:" / "UserData");
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto facts = probe_data_folder_facts();
  std::filesystem::current_path(old);
  EXPECT_FALSE(facts.fixed_root_is_folder);
}

}  // namespace
}  // namespace velmo
