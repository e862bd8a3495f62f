#include "platform/known_folders.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velmo::platform
