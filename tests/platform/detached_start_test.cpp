#include "platform/detached_start.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform_test_support.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

// The started program is not waited for: its record appears once it has run.
std::string wait_for_record(const std::filesystem::path& record) {
  for (int i = 0; i < 2000 && !std::filesystem::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return test::read_text(record);
}

TEST(DetachedStart, RunsTheProgramInItsFolderWithEachArgumentWhole) {
  test::TempDir dir;
  auto folder = dir.path() / test::from_utf8("Zérath launcher");
  std::filesystem::create_directory(folder);
  auto exe = folder / (std::string("velmo-launcher") + std::string(test::kExeSuffix));
  std::filesystem::copy_file(test::fake_program("fake_platform_launcher"), exe);
  auto work = dir.path() / "work folder";
  std::filesystem::create_directory(work);

  std::vector<std::filesystem::path> args{"--self-installed-from", folder, "a \"quoted\" word",
                                          "trailing\\", ""};
  ASSERT_FALSE(start_detached(exe, args, work));
  EXPECT_EQ(wait_for_record(folder / "launcher-record.txt"),
            test::utf8(work) + "\n--self-installed-from\n" + test::utf8(folder) +
                "\na \"quoted\" word\ntrailing\\\n\n");
}

TEST(DetachedStart, AProgramThatCannotStartIsAFailureWithTheSystemsWords) {
  test::TempDir dir;
  auto missing = start_detached(dir / "no-such-launcher.exe", {}, dir.path());
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing.message.empty());

  auto exe = dir.path() / (std::string("velmo-launcher") + std::string(test::kExeSuffix));
  std::filesystem::copy_file(test::fake_program("fake_platform_launcher"), exe);
  // A folder that does not exist is told before the program runs.
  EXPECT_TRUE(start_detached(exe, {}, dir / "no such folder"));
}

}  // namespace
}  // namespace velmo::platform
