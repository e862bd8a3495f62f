// The real window driven by the X server's own key presses, as a player without a mouse drives
// it: WebKitGTK sends Shift+Tab as the keysym ISO_Left_Tab, which the driver's synthetic keys never
// do. The quick-settings drawer and each prompt keep Tab and Shift+Tab inside, Escape answers a
// prompt, and after each closing the focus lands on something of the page, never on the body.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

// What has the keyboard: "body", or where it is and what it is called.
constexpr const char* kFocused =
    "const a = document.activeElement;"
    "if (!a || a === document.body) return { at: 'body', name: '' };"
    "const at = a.closest('[role=dialog]') ? 'dialog' : a.closest('.page') ? 'page' : a.closest('.top') ? 'top'"
    "  : a.closest('[data-notice]') ? 'notice' : 'other';"
    "return { at, name: (a.getAttribute('aria-label') || a.textContent || a.tagName).trim() };";

// A script that meets the page while it is being replaced (at start) is answered with an error:
// polled on.
std::optional<Json> answer(WebDriver& driver, const std::string& script, const Json& args = Json::array()) {
  try {
    Json value = driver.execute(script, args);
    return value == true ? std::optional<Json>(value) : std::nullopt;
  } catch (const WebDriverError&) {
    return std::nullopt;
  }
}

class Keys {
 public:
  explicit Keys(Launcher& launcher) : launcher_(launcher) {
    launcher_.driver().execute(
        "window.__keyups = 0; window.addEventListener('keyup', () => window.__keyups++, true);");
    // Keys go to the window under the pointer: there is no window manager on the test's display.
    const Rect r = launcher_.driver().window_rect();
    EXPECT_TRUE(platform::run_capture("xdotool", {"mousemove", std::to_string(r.x + r.width / 2), std::to_string(r.y + 8)}))
        << "xdotool is missing (scripts/debian-packages.txt)";
  }

  // Presses a key as the X server's keyboard does and waits until the page has seen it let go.
  Json press(const std::string& key) {
    const int before = launcher_.driver().execute("return window.__keyups;").get<int>();
    EXPECT_TRUE(platform::run_capture("xdotool", {"key", "--clearmodifiers", key}));
    auto seen = Launcher::poll([&]() -> std::optional<Json> {
      Json n = launcher_.driver().execute("return window.__keyups;");
      return n.get<int>() > before ? std::optional<Json>(n) : std::nullopt;
    });
    EXPECT_TRUE(seen.has_value()) << "the page never saw " << key;
    return focused();
  }

  Json focused() { return launcher_.driver().execute(kFocused); }

  // Presses each key in turn; answers where the focus stood whenever it was out of the dialog.
  std::vector<std::string> outside_dialog(const std::vector<std::string>& presses) {
    std::vector<std::string> left;
    for (const auto& key : presses) {
      Json at = press(key);
      if (at["at"] != "dialog") left.push_back(key + " -> " + at.dump());
    }
    return left;
  }

  // Waits until the focus is where `probe` (a script answering true) says.
  bool settles(const std::string& probe) {
    return Launcher::poll([&] {
      return answer(launcher_.driver(), "const a = document.activeElement; return " + probe + ";");
    }).has_value();
  }

 private:
  Launcher& launcher_;
};

bool shows(Launcher& launcher, const std::string& css) {
  return Launcher::poll([&] {
    return answer(launcher.driver(), "return document.querySelector(arguments[0]) !== null;", Json::array({css}));
  }).has_value();
}

class KeysWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }

  Launcher start(const Json& extra) {
    auto launcher = Launcher::start_set_up(home_.path(), extra, /*beside_core=*/true);
    EXPECT_TRUE(launcher.wait_for_frame()) << launcher.driver().log_tail();
    return launcher;
  }

  test::TempDir home_;
};

TEST_F(KeysWindow, TabAndShiftTabStayInTheDrawerAndEscapeGivesTheFocusBack) {
  auto launcher = start({{"shortcutsAsked", true}, {"savesOffered", true}});
  auto& driver = launcher.driver();
  driver.execute("document.getElementById('tab-play').click();");
  ASSERT_TRUE(shows(launcher, ".win[data-page=play] [data-testid=under-line] .lnk"));
  ASSERT_TRUE(launcher.wait_for_frame());
  Keys keys(launcher);
  driver.execute("document.querySelector('[data-testid=under-line] .lnk').focus();");
  keys.press("Return");
  ASSERT_TRUE(shows(launcher, ".drawer.open"));
  ASSERT_TRUE(keys.settles("a && a.classList.contains('drawer')"));

  // From the drawer's first control backwards, and round it forwards: never out of it.
  driver.execute("document.querySelector('.drawer .close').focus();");
  std::vector<std::string> presses(7, "shift+Tab");
  presses.insert(presses.end(), 7, "Tab");
  EXPECT_EQ(keys.outside_dialog(presses), std::vector<std::string>{});
  // Shift+Tab from Close is the last control, All settings; Tab from there is Close again.
  driver.execute("document.querySelector('.drawer .close').focus();");
  EXPECT_EQ(keys.press("shift+Tab")["name"], "All settings");
  EXPECT_EQ(keys.press("Tab")["name"], "Close");

  keys.press("Escape");
  ASSERT_TRUE(shows(launcher, ".drawer:not(.open)"));
  EXPECT_TRUE(keys.settles("a && a.matches('[data-testid=under-line] .lnk')")) << keys.focused().dump();

  // All settings opens Settings with the keyboard at its heading.
  keys.press("Return");
  ASSERT_TRUE(shows(launcher, ".drawer.open"));
  driver.execute("[...document.querySelectorAll('.drawer .btn')].find((b) => b.textContent.trim() === 'All settings').focus();");
  keys.press("Return");
  ASSERT_TRUE(shows(launcher, ".win[data-page=settings]"));
  EXPECT_TRUE(keys.settles("a && a.matches('.page h2')")) << keys.focused().dump();
}

struct Asked {
  const char* language;
  const char* yes;
};

class ShortcutsByKeys : public KeysWindow, public testing::WithParamInterface<Asked> {};

TEST_P(ShortcutsByKeys, TheQuestionHoldsTheKeyboardAndEscapeAnswersNo) {
  const Asked& asked = GetParam();
  auto launcher = start({{"language", asked.language}, {"shortcutsAsked", false}, {"savesOffered", true}});
  ASSERT_TRUE(shows(launcher, "[data-testid=shortcuts-prompt] [role=dialog]"));
  Keys keys(launcher);
  ASSERT_TRUE(keys.settles("a && a.closest('[role=dialog]') !== null && a.classList.contains('primary')"));
  EXPECT_EQ(keys.focused()["name"], asked.yes);
  EXPECT_EQ(keys.outside_dialog({"Tab", "Tab", "Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab"}),
            std::vector<std::string>{});
  // The tab strip's arrows do not reach the page behind.
  EXPECT_EQ(launcher.driver().execute("return document.querySelector('.page').closest('[inert]') !== null;"), true);

  keys.press("Escape");
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    std::ifstream in(launcher.data_folder() / "launcher-config.json");
    Json config = Json::parse(in, nullptr, false);
    if (config.is_discarded() || config.value("shortcutsAsked", false) != true) return std::nullopt;
    return config;
  }).has_value()) << "Escape did not answer the question";
  EXPECT_EQ(launcher.driver().execute("return document.querySelectorAll('[data-testid=shortcuts-prompt]').length;"), 0);
  EXPECT_TRUE(keys.settles("a && a.closest('.page') !== null")) << keys.focused().dump();
  // No shortcut was made: the answer was No.
  EXPECT_FALSE(fs::exists(home_.path() / ".local" / "share" / "applications" / "velmo.desktop"));
  const auto dir = fs::path(VELMO_BUILD_DIR) / "test-artefacts" / "keys";
  fs::create_directories(dir);
  EXPECT_TRUE(keep_display_picture(launcher.driver(), dir / fmt::format("after-escape-{}.png", asked.language)));
}

INSTANTIATE_TEST_SUITE_P(Languages, ShortcutsByKeys, testing::Values(Asked{"en", "Yes"}, Asked{"ru", "Да"}),
                         [](const testing::TestParamInfo<Asked>& info) { return std::string(info.param.language); });

TEST_F(KeysWindow, AnErrorNoticeHidesNoFocusedControlAndDismissedByKeysHandsTheFocusOn) {
  auto launcher = start({{"shortcutsAsked", true}, {"savesOffered", true}});
  Keys keys(launcher);
  // This build checks no releases, so a manual check fails with a lasting notice.
  launcher.driver().execute("document.querySelector('[data-testid=version-button]').focus();");
  keys.press("Return");
  ASSERT_TRUE(shows(launcher, "[data-notice] .notice.error"));

  // With the notice up, every control of Settings that Tab reaches stands clear of it.
  launcher.driver().execute("document.getElementById('tab-settings').click();");
  ASSERT_TRUE(shows(launcher, ".win[data-page=settings] .page[data-for=settings]"));
  ASSERT_TRUE(launcher.wait_for_frame());
  launcher.driver().execute("document.getElementById('tab-settings').focus();");
  std::vector<std::string> hidden;
  for (int i = 0; i < 30; ++i) {
    if (keys.press("Tab")["at"] != "page") break;
    Json under = launcher.driver().execute(
        "const a = document.activeElement, r = a.getBoundingClientRect();"
        "return [...document.querySelectorAll('[data-notice]')].some((n) => {"
        "  const b = n.getBoundingClientRect();"
        "  return getComputedStyle(n).visibility !== 'hidden' && b.left < r.right && r.left < b.right"
        "    && b.top < r.bottom && r.top < b.bottom; }) ? (a.getAttribute('aria-label') || a.textContent.trim()) : null;");
    if (!under.is_null()) hidden.push_back(under.get<std::string>());
  }
  EXPECT_EQ(hidden, std::vector<std::string>{});

  launcher.driver().execute("document.querySelector('[data-notice] .notice.error .dismiss').focus();");
  keys.press("Return");
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    Json n = launcher.driver().execute("return document.querySelectorAll('[data-notice] .notice.error').length;");
    return n == 0 ? std::optional<Json>(n) : std::nullopt;
  }).has_value());
  EXPECT_TRUE(keys.settles("a && a !== document.body && (a.closest('.page') !== null || a.closest('[data-notice]') !== null)"))
      << keys.focused().dump();
}

class SelfInstallByKeys : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
    fs::create_directories(release_);
    fs::copy_file(launcher_binary(), release_ / "velmo-launcher.exe");
    test::install_fake("fake_core", release_, "taverin.exe");
  }
  test::TempDir home_;
  fs::path release_ = home_.path() / "Downloads" / "Velmo 2.1.4";
};

TEST_F(SelfInstallByKeys, ThePromptHoldsTheKeyboardAndEscapeIsLater) {
  auto launcher = Launcher::start_in(home_.path(), release_ / "velmo-launcher.exe", {});
  ASSERT_TRUE(shows(launcher, "[data-testid=selfinstall-prompt] [role=dialog]")) << launcher.driver().log_tail();
  Keys keys(launcher);
  ASSERT_TRUE(keys.settles("a && a.closest('[role=dialog]') !== null && a.classList.contains('primary')"));
  EXPECT_EQ(keys.outside_dialog({"Tab", "Tab", "Tab", "Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab"}),
            std::vector<std::string>{});
  // The window's own buttons stay live for the pointer, and out of the keyboard's round.
  EXPECT_EQ(launcher.driver().execute("return document.querySelector('.top .wc button').closest('[inert]') === null;"), true);

  keys.press("Escape");
  EXPECT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    Json n = launcher.driver().execute("return document.querySelectorAll('[data-testid=selfinstall-prompt]').length;");
    return n == 0 ? std::optional<Json>(n) : std::nullopt;
  }).has_value()) << "Escape did not put the offer off";
  EXPECT_TRUE(keys.settles("a && a !== document.body")) << keys.focused().dump();
  EXPECT_FALSE(fs::exists(home_.path() / "Velmo" / "velmo-launcher.exe"));
}

}  // namespace
}  // namespace velmo::e2e
