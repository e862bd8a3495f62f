// The self-install in the real window: the built launcher, copied as velmo-launcher.exe into a
// release folder beside a fake core, offers to copy itself, installs into ~/Velmo of the test's
// home from its prompt and ends; the installed copy, started with the arguments naming the old
// folder, removes the old folder's release files by itself.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The processes whose executable is `exe`.
std::vector<int> processes_of(const fs::path& exe) {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    int pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    auto target = fs::read_symlink(entry.path() / "exe", ec);
    if (!ec && target == exe) out.push_back(pid);
  }
  return out;
}

std::vector<std::string> arguments_of(int pid) {
  std::ifstream in(fmt::format("/proc/{}/cmdline", pid), std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  return args;
}

class SelfInstallWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
    fs::create_directories(release_);
    fs::copy_file(launcher_binary(), old_exe_);
    test::install_fake("fake_core", release_, "taverin.exe");
    home_.write("Downloads/Velmo 2.1.4/licenses/MIT.txt", "licence");
    home_.write("Downloads/Velmo 2.1.4/notes.txt", "the player's own");
  }
  void TearDown() override {
    for (int pid : processes_of(installed_exe_)) ::kill(pid, SIGKILL);
  }

  test::TempDir home_;
  fs::path release_ = home_.path() / "Downloads" / "Velmo 2.1.4";
  fs::path old_exe_ = release_ / "velmo-launcher.exe";
  fs::path installed_exe_ = home_.path() / "Velmo" / "velmo-launcher.exe";
};

TEST_F(SelfInstallWindow, CopiesItselfIntoVelmoAndTheInstalledCopyClearsTheOldFolder) {
  std::optional<Launcher> old(Launcher::start_in(home_.path(), old_exe_, {}));
  Json boot = old->invoke("bootstrap");
  ASSERT_TRUE(boot["ok"].get<bool>()) << boot.dump();
  EXPECT_EQ(boot["value"]["selfInstall"]["state"], "offer");
  EXPECT_EQ(boot["value"]["selfInstall"]["mode"], "copy");
  EXPECT_EQ(boot["value"]["selfInstall"]["defaultDir"], (home_.path() / "Velmo").string());

  // The page offers the copy, with Later since the launcher can run where it is; Install there.
  auto prompt = Launcher::poll([&]() -> std::optional<Json> {
    Json p = old->driver().execute(
        "const p = document.querySelector('[data-testid=selfinstall-prompt]');"
        "if (!p) return null;"
        "const primary = p.querySelector('.buttons .btn.primary');"
        "if (!primary || primary.disabled) return null;"
        "return { later: p.querySelectorAll('.buttons .btn.ghost').length,"
        "         title: p.querySelector('#selfinstall-title')?.textContent ?? '' };");
    if (p.is_null()) return std::nullopt;
    return p;
  });
  ASSERT_TRUE(prompt.has_value()) << "no self-install prompt\n" << old->driver().log_tail();
  EXPECT_EQ(prompt->at("later"), 2) << prompt->dump();  // Later and the folder choice
  const fs::path shots = fs::path(VELMO_BUILD_DIR) / "test-artefacts" / "selfinstall";
  fs::create_directories(shots);
  EXPECT_TRUE(keep_display_picture(old->driver(), shots / "copy-prompt.png"));

  // Install: the launcher asks to end once the installed copy is started, so the press is not
  // waited for.
  const std::vector<int> browser = old->driver().children();
  ASSERT_FALSE(browser.empty());
  old->driver().execute(
      "setTimeout(() => document.querySelector('[data-testid=selfinstall-prompt] .buttons .btn.primary').click(), 50);"
      "return null;");
  auto ended = Launcher::poll(
      [&]() -> std::optional<Json> {
        for (int pid : browser) {
          if (parent_pid(pid)) return std::nullopt;
        }
        return Json(true);
      },
      60s);
  ASSERT_TRUE(ended.has_value()) << "the old launcher did not end\n" << old->driver().log_tail();
  old.reset();

  EXPECT_TRUE(fs::exists(installed_exe_));
  EXPECT_TRUE(fs::exists(home_.path() / "Velmo" / "taverin.exe"));
  EXPECT_TRUE(fs::exists(home_.path() / "Velmo" / "licenses" / "MIT.txt"));
  EXPECT_FALSE(fs::exists(home_.path() / "Velmo" / "notes.txt"));

  // The installed copy was started with the arguments that name the old folder.
  auto copy = Launcher::poll([&]() -> std::optional<Json> {
    auto pids = processes_of(installed_exe_);
    return pids.empty() ? std::nullopt : std::optional<Json>(pids.front());
  });
  ASSERT_TRUE(copy.has_value()) << "the installed copy was not started";
  const int pid = copy->get<int>();
  EXPECT_EQ(arguments_of(pid),
            (std::vector<std::string>{installed_exe_.string(), "--self-installed-from", release_.string()}));

  // That copy's frame finishes the install by itself: the old folder's release files go, the
  // player's own file stays.
  auto cleared = Launcher::poll(
      [&]() -> std::optional<Json> {
        if (fs::exists(old_exe_) || fs::exists(release_ / "taverin.exe") || fs::exists(release_ / "licenses")) {
          return std::nullopt;
        }
        return Json(true);
      },
      60s);
  EXPECT_TRUE(cleared.has_value()) << "the installed copy left the old release files";
  EXPECT_TRUE(fs::exists(release_ / "notes.txt"));
  ::kill(pid, SIGKILL);
  Json config = Json::parse(std::ifstream(home_.path() / "config" / "app.velmo.launcher" / "launcher-config.json"));
  EXPECT_EQ(config["installDir"], (home_.path() / "Velmo").string());
  EXPECT_EQ(config["paths"]["taverinExe"], (home_.path() / "Velmo" / "taverin.exe").string());
}

}  // namespace
}  // namespace velmo::e2e
