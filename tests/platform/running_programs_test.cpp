// The running programs, the installed memory and the free space, as the checks read them.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/disk_space.hpp"
#include "platform/memory.hpp"
#include "platform/running_programs.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

TEST(RunningPrograms, TasklistCsvGivesTheLowerCaseNamesInOrder) {
  const char* output =
      "\r\n\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
      "  \"reWASD.exe\",\"4120\",\"Console\",\"1\",\"30,120 K\"\r\n"
      "INFO: not a row\r\n"
      "\"RTSS.exe\r\n"
      "\"rewasdengine.exe\",\"4121\"";
  EXPECT_EQ(parse_tasklist_csv(output),
            (std::vector<std::string>{"system idle process", "rewasd.exe", "rtss.exe", "rewasdengine.exe"}));
  EXPECT_TRUE(parse_tasklist_csv("").empty());
}

TEST(RunningPrograms, ThisProcessIsAmongThem) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine's tasklist.exe lists no processes";
#endif
  auto names = running_program_names();
  // Longer than the kernel's 15 characters of comm: the executable's own name is given.
  EXPECT_NE(std::find(names.begin(), names.end(), "velmo_platform_tests"), names.end());
  for (const auto& n : names) {
    for (char c : n) EXPECT_FALSE(c >= 'A' && c <= 'Z') << n;
  }
}

TEST(Capacity, MemoryAndFreeSpaceOfAFolderNotYetMade) {
  auto ram = physical_memory_bytes();
  ASSERT_TRUE(ram);
  EXPECT_GT(*ram, 0u);
  test::TempDir dir;
  auto free = free_space_bytes(dir / "not/made/yet");
  ASSERT_TRUE(free);
  EXPECT_TRUE(free_space_bytes(dir.path()));
  EXPECT_FALSE(free_space_bytes("relative/cache"));
}

}  // namespace
}  // namespace velmo::platform
