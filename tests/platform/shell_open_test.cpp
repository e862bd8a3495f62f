/*
 * Runs show_in_file_manager and open_in_browser with fake openers and checks the argument those
 * receive. The fixture copies one recorder program under both opener names into a temporary
 * folder, points WINDIR and PATH at it, and names the record file in a variable. A test calls the
 * function, then opened() waits for that file and returns its text. Both functions return an
 * OpenError that tests false on success.
 */
#include "platform/shell_open.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system_error.hpp"
#include "platform_test_support.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

// Explorer (in WINDIR) and xdg-open (on the program path) are both played by the recorder.
class ShellOpen : public ::testing::Test {
 protected:
  ShellOpen()
      : windir_("WINDIR", test::utf8(dir_.path())),
        path_("PATH", test::utf8(dir_.path()) + test::kPathListSeparator +
                          get_env("PATH").value_or("")),
        record_var_("VELMO_FAKE_RECORD", test::utf8(dir_ / "opened.txt")) {
    auto recorder = test::fake_program("fake_platform_recorder");
    std::filesystem::copy_file(recorder, dir_ / "explorer.exe");
    std::filesystem::copy_file(recorder, dir_ / "xdg-open");
  }

  // The started program is not waited for: the record appears when it has run.
  std::string opened() {
    auto record = dir_ / "opened.txt";
    // Bounded at 2000 waits of 5 ms, about 10 seconds, so an opener that did not run fails the
    // test instead of hanging it.
    for (int i = 0; i < 2000 && !std::filesystem::exists(record); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return test::without_cr(test::read_text(record));
  }

  // Declared before the variables because their initial values are built from its path. Members
  // end in reverse order, so the variables go before the folder does.
  test::TempDir dir_;
  test::ScopedEnv windir_, path_, record_var_;
};

#ifdef _WIN32
constexpr bool kExplorer = true;
#else
constexpr bool kExplorer = false;
#endif

TEST_F(ShellOpen, AFileIsShownInItsFolder) {
  // The accent and the spaces show that the path arrives as one argument with its letters intact.
  auto folder = dir_.path() / test::from_utf8("Zérath saves");
  auto file = folder / "slot 1.sav";
  std::filesystem::create_directory(folder);
  std::ofstream(file) << "x";
  ASSERT_FALSE(show_in_file_manager(file));
  // Explorer gets the raw argument /select,"path" (its C runtime reading drops the quotes) and
  // selects the file; xdg-open can only open the folder.
  EXPECT_EQ(opened(), (kExplorer ? "/select," + test::utf8(file) : test::utf8(folder)) + "\n");
}

TEST_F(ShellOpen, AFolderOrAMissingPathIsHandedOverAsItIs) {
  auto folder = dir_.path() / "logs folder";
  std::filesystem::create_directory(folder);
  ASSERT_FALSE(show_in_file_manager(folder));
  EXPECT_EQ(opened(), test::utf8(folder) + "\n");

  // The first record has to go, or opened() would find it at once and return the old path.
  std::filesystem::remove(dir_ / "opened.txt");
  ASSERT_FALSE(show_in_file_manager(dir_ / "not there"));
  EXPECT_EQ(opened(), test::utf8(dir_ / "not there") + "\n");
}

TEST_F(ShellOpen, ABrowserAddressIsTheOnlyArgument) {
  ASSERT_FALSE(open_in_browser("https://example.org/page?a=1&b=two words"));
  EXPECT_EQ(opened(), "https://example.org/page?a=1&b=two words\n");
}

TEST_F(ShellOpen, AnOpenerThatCannotStartGivesTheSystemsTextAndNumber) {
  std::filesystem::remove(dir_ / "explorer.exe");
  std::filesystem::remove(dir_ / "xdg-open");
  // The fixture's PATH still lists the machine's own folders after the temporary one, so a real
  // xdg-open could be found there. This narrows it to the folder just emptied.
  test::ScopedEnv only_here("PATH", test::utf8(dir_.path()));
  OpenError e = open_in_browser("https://example.org/");
  ASSERT_EQ(e.kind, OpenError::Kind::start_failed);
  EXPECT_NE(e.code, 0);
  EXPECT_EQ(e.message, system_error_text(e.code) + " (os error " + std::to_string(e.code) + ")");
}

#ifdef _WIN32
TEST_F(ShellOpen, WithoutTheWindowsFolderNothingStarts) {
  unset_env("WINDIR");
  EXPECT_EQ(show_in_file_manager(dir_.path()).kind, OpenError::Kind::no_system_folder);
  EXPECT_EQ(open_in_browser("https://example.org/").kind, OpenError::Kind::no_system_folder);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "opened.txt"));
}
#endif

}  // namespace
}  // namespace velmo::platform
