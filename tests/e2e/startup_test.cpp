// How the real launcher starts outside the usual test path: without the automation switch, and
// when it cannot start at all.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

using namespace std::chrono_literals;

TEST(LauncherStart, WithoutTheAutomationSwitchTheDriverGetsNoSession) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  test::TempDir home;
  std::filesystem::create_directories(home / "config");
  auto driver = WebDriver::start({{"XDG_CONFIG_HOME", (home / "config").string()},
                                  {"HOME", home.path().string()}});
  // The same start as every other test here, less the switch. The driver waits without end for
  // a browser that will not be automated; with the switch a session opens in a second or two.
  EXPECT_THROW(driver->new_session(launcher_binary(), {}, 15s), WebDriverError);
  EXPECT_FALSE(driver->has_session());

  // It was the launcher that refused, not a launcher that never came up: it runs, window shown.
  const auto started = driver->children();
  ASSERT_EQ(started.size(), 1u) << driver->log_tail();
  EXPECT_EQ(std::filesystem::read_symlink(fmt::format("/proc/{}/exe", started[0])), launcher_binary());
  auto shown = Launcher::poll([&]() -> std::optional<Json> {
    auto found = platform::run_capture(
        "xdotool", {"search", "--onlyvisible", "--pid", std::to_string(started[0]), "--name", "^Velmo$"});
    if (found && !found->empty()) return Json(true);
    return std::nullopt;
  });
  EXPECT_TRUE(shown.has_value()) << "the launcher's window never showed:\n" << driver->log_tail();
  // Ending the driver ends its process group, the launcher with it.
}

// Output and exit code of the launcher started with these environment changes, or nothing when
// it was still running after the deadline (then it is ended).
struct Ended {
  std::uint32_t code = 0;
  std::string err;
};

std::optional<Ended> run_to_end(const std::vector<platform::EnvChange>& env) {
  platform::ChildSpec spec;
  spec.program = launcher_binary();
  spec.env = env;
  platform::Child child;
  int error_code = 0;
  std::string error_text;
  if (!platform::Child::spawn(spec, child, error_code, error_text)) {
    throw std::runtime_error("the launcher could not start: " + error_text);
  }
  child.take_stdout().close();
  platform::PipeReader err = child.take_stderr();
  const auto until = std::chrono::steady_clock::now() + 30s;
  std::optional<platform::ExitStatus> status;
  while (!status && std::chrono::steady_clock::now() < until) {
    if (!child.try_wait(status, error_code)) break;
    if (!status) std::this_thread::sleep_for(20ms);
  }
  if (!status) {
    child.terminate();
    child.wait();
    return std::nullopt;
  }
  // It stopped before opening any window, so nothing else holds the pipe open.
  Ended ended{status->code, {}};
  std::byte buffer[4096];
  for (std::ptrdiff_t n; (n = err.read(buffer)) > 0;) {
    ended.err.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  return ended;
}

TEST(LauncherStart, AStartThatFailsOpensWithTheSameWords) {
  test::TempDir home;
  home.write("config", "a file where the configuration folder should be");
  struct Case {
    const char* what;
    std::vector<platform::EnvChange> env;
    const char* reason;  // what follows the opening words
    bool needs_display;  // the setup runs only once a display is open
  };
  const Case cases[] = {
      {"no display", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
       "the display cannot be opened\n", false},
      {"data folder not creatable",
       {{"XDG_CONFIG_HOME", (home / "config").string()}, {"HOME", home.path().string()}},
       "Creating folder ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_display && std::getenv("DISPLAY") == nullptr) continue;
    auto ended = run_to_end(c.env);
    ASSERT_TRUE(ended.has_value()) << "the launcher kept running";
    EXPECT_EQ(ended->code, 1u);
    EXPECT_TRUE(ended->err.starts_with(std::string("TAVERIN Launcher failed to start: ") + c.reason))
        << ended->err;
  }
}

}  // namespace
}  // namespace velmo::e2e
