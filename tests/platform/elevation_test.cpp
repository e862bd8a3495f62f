#include "platform/elevation.hpp"

#include <gtest/gtest.h>

#include "platform_test_support.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

#ifdef _WIN32
constexpr const char* kAsker = "powershell.exe";
constexpr const char* kDeclinedCode = "1223";  // the script's answer to a declined prompt
#else
constexpr const char* kAsker = "pkexec";
constexpr const char* kDeclinedCode = "126";  // pkexec's answer to a dismissed prompt
#endif

// The program that asks for approval is found on the program path, where the recorder plays it.
class Elevation : public ::testing::Test {
 protected:
  Elevation()
      : path_("PATH", test::utf8(dir_.path()) + test::kPathListSeparator +
                          get_env("PATH").value_or("")),
        record_("VELMO_FAKE_RECORD", test::utf8(dir_ / "asked.txt")) {
    std::filesystem::copy_file(test::fake_program("fake_platform_recorder"), dir_ / kAsker);
  }

  ElevatedRequest request() {
    return {dir_ / "taverin.exe", {"nv-profile", "--mb", "2048"}, dir_.path(),
            "try { Start-Process 'x' -Verb RunAs } catch { exit 1223 }"};
  }

  test::TempDir dir_;
  test::ScopedEnv path_, record_;
};

TEST_F(Elevation, AnApprovedRunGivesTheProgramsExitCode) {
  test::ScopedEnv exit_code("VELMO_FAKE_EXIT", "3");
  ElevatedOutcome outcome = run_elevated(request());
  EXPECT_TRUE(outcome.accepted);
  EXPECT_EQ(outcome.exit_code, 3u);
#ifdef _WIN32
  std::string expected = "-NoProfile\n-NonInteractive\n-WindowStyle\nHidden\n-Command\n" +
                         request().powershell_script + "\n";
#else
  // pkexec starts its program in the target user's home, so env enters the folder after it.
  std::string expected = "/usr/bin/env\n-C\n" + test::utf8(dir_.path()) + "\n--\n" +
                         test::utf8(dir_ / "taverin.exe") + "\nnv-profile\n--mb\n2048\n";
#endif
  EXPECT_EQ(test::without_cr(test::read_text(dir_ / "asked.txt")), expected);
}

TEST_F(Elevation, ADeclinedPromptIsNotAccepted) {
  test::ScopedEnv exit_code("VELMO_FAKE_EXIT", kDeclinedCode);
  EXPECT_FALSE(run_elevated(request()).accepted);
}

}  // namespace
}  // namespace velmo::platform
