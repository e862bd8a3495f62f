#include "platform/known_folders.hpp"

#include <gtest/gtest.h>

#include "platform_test_support.hpp"

namespace velmo::platform {
namespace {

TEST(KnownFolders, EveryFolderIsNamedAbsolutely) {
  const std::pair<const char*, std::optional<std::filesystem::path>> folders[] = {
      {"roaming", roaming_app_data()}, {"local", local_app_data()},
      {"home", home_folder()},         {"desktop", desktop_folder()},
      {"start menu", start_menu_programs()},
  };
  for (const auto& [name, folder] : folders) {
    ASSERT_TRUE(folder.has_value()) << name;
    EXPECT_TRUE(folder->is_absolute()) << name << ": " << folder->string();
  }
  // Settings that roam and data that stays on this PC live apart.
  EXPECT_NE(*roaming_app_data(), *local_app_data());
}

#ifndef _WIN32
TEST(KnownFolders, XdgFoldersAndTheirFallbacks) {
  using test::ScopedEnv;
  struct Case {
    const char* what;
    std::optional<std::string> home, config, data;
    std::optional<std::filesystem::path> roaming, local;
  };
  const Case cases[] = {
      {"both XDG folders set", "/home/p", "/x/config", "/x/data", "/x/config", "/x/data"},
      {"unset: below the home folder", "/home/p", std::nullopt, std::nullopt, "/home/p/.config",
       "/home/p/.local/share"},
      {"relative or empty values are ignored", "/home/p", "relative/config", "", "/home/p/.config",
       "/home/p/.local/share"},
      {"no home and no XDG folders: none", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv home("HOME", c.home), config("XDG_CONFIG_HOME", c.config), data("XDG_DATA_HOME", c.data);
    EXPECT_EQ(roaming_app_data(), c.roaming);
    EXPECT_EQ(local_app_data(), c.local);
    // Start-menu entries live in the data folder's applications folder.
    EXPECT_EQ(start_menu_programs(),
              c.local ? std::optional<std::filesystem::path>(*c.local / "applications") : std::nullopt);
  }
}
#endif

// Folders "on the system drive" must mean one place for every user of it (the saves search, the
// default install folder).
TEST(KnownFolders, TheSystemDriveRootComesFromTheSystemOrStandsInAsHome) {
  using test::ScopedEnv;
#ifdef _WIN32
  {
    ScopedEnv drive("SystemDrive", std::string("D:"));
    EXPECT_EQ(system_drive_root(), std::filesystem::path(L"D:\\"));
  }
  ScopedEnv unset("SystemDrive", std::nullopt);
  EXPECT_EQ(system_drive_root(), std::filesystem::path(L"C:\\"));
#else
  ScopedEnv home("HOME", std::string("/home/p"));
  EXPECT_EQ(system_drive_root(), std::filesystem::path("/home/p"));
  ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(system_drive_root(), std::nullopt);
#endif
}

}  // namespace
}  // namespace velmo::platform
