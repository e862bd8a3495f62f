// The one-time shortcuts question in the real window with the real back end: it shows over the
// page until answered, and the answer is kept in the configuration file, so it is never asked again.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

// One case of the parameterised test. Both texts are compared exactly with what the page shows, so
// a changed translation has to be changed here too.
struct Asked {
  const char* language;
  const char* title;
  const char* no;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Asked.
// Without it a failing case would be printed as the raw bytes of three pointers.
void PrintTo(const Asked& asked, std::ostream* out) { *out << asked.language; }

class ShortcutsQuestion : public testing::TestWithParam<Asked> {
 protected:
  // A skip in SetUp keeps the test body from running at all, so no launcher is started without a
  // display.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }
};

TEST_P(ShortcutsQuestion, IsAskedOnceAndNoIsKeptInTheConfiguration) {
  const Asked& asked = GetParam();
  // Declared before the launcher and so destroyed after it: the folder outlives the launcher that
  // works in it.
  test::TempDir home;
  // Beside its core under its own name the launcher offers no installation of itself, so the
  // shortcuts question is the prompt that shows.
  auto launcher = Launcher::start_set_up(home.path(), {{"language", asked.language}, {"shortcutsAsked", false}},
                                         /*beside_core=*/true);
  ASSERT_TRUE(launcher.wait_for_frame());
  auto& driver = launcher.driver();
  auto shown = Launcher::poll([&]() -> std::optional<Json> {
    // Null until the dialog is in the page. Overflow collects the text of each button, heading or
    // paragraph that sticks out of the card by more than half a pixel, or whose content is over
    // one pixel wider than its box. With a card from 100 to 500, a right edge at 500.4 passes and
    // one at 500.6 is listed.
    Json p = driver.execute(
        "const card = document.querySelector('[data-testid=shortcuts-prompt] [role=dialog]');"
        "if (!card) return null;"
        "const box = card.getBoundingClientRect();"
        "const out = [...card.querySelectorAll('button, h2, p')].filter((e) => {"
        "  const r = e.getBoundingClientRect();"
        "  return r.left < box.left - 0.5 || r.right > box.right + 0.5 || e.scrollWidth > e.clientWidth + 1;"
        "}).map((e) => e.textContent);"
        "return { title: document.getElementById(card.getAttribute('aria-labelledby')).textContent,"
        "  focused: document.activeElement && card.contains(document.activeElement), overflow: out };");
    if (p.is_null()) return std::nullopt;
    return p;
  });
  ASSERT_TRUE(shown.has_value()) << "the shortcuts question never showed";
  EXPECT_EQ(shown->at("title"), asked.title);
  EXPECT_EQ(shown->at("focused"), true);
  // Compared as a whole array, so a failure prints the texts that do not fit.
  EXPECT_EQ(shown->at("overflow"), Json::array());
  auto dir = fs::path(VELMO_BUILD_DIR) / "test-artefacts" / "prompts";
  fs::create_directories(dir);
  // Taken before the answer, while the question is still open. The language in the name keeps the
  // cases from overwriting each other's picture.
  EXPECT_TRUE(keep_display_picture(driver, dir / fmt::format("shortcuts-{}.png", asked.language)));

  // The button is found by its translated label. If none carries it, find gives undefined and the
  // script throws instead of clicking another button.
  driver.execute(
      "[...document.querySelectorAll('[data-testid=shortcuts-prompt] button')]"
      "  .find((b) => b.textContent.trim() === arguments[0]).click();",
      Json::array({asked.no}));
  const auto file = launcher.data_folder() / "launcher-config.json";
  // The file is opened anew on each try. With exceptions off, a missing or half-written file
  // parses to a discarded value and counts as not answered yet, as does a configuration without
  // the key.
  auto kept = Launcher::poll([&]() -> std::optional<Json> {
    std::ifstream in(file);
    Json config = Json::parse(in, nullptr, false);
    if (config.is_discarded() || config.value("shortcutsAsked", false) != true) return std::nullopt;
    return config;
  });
  ASSERT_TRUE(kept.has_value()) << "the answer never reached " << file;
  // Read once, without polling: the question has to be gone by the time the answer is in the file.
  EXPECT_EQ(driver.execute("return document.querySelectorAll('[data-testid=shortcuts-prompt]').length;"), 0);
}

// The language becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores; "pt-BR" would be refused.
INSTANTIATE_TEST_SUITE_P(Languages, ShortcutsQuestion,
                         testing::Values(Asked{"en", "Shortcuts", "No"}, Asked{"ru", "Ярлыки", "Нет"}),
                         [](const testing::TestParamInfo<Asked>& info) { return std::string(info.param.language); });

// A home without a Desktop folder (none named in the user's folders, none at ~/Desktop): Yes
// still writes the applications-menu entry and the notice says the desktop one was left out.
TEST(ShortcutsWithoutADesktop, YesWritesTheMenuEntryAndSaysTheDesktopOneWasLeftOut) {
  // There is no fixture here, so the display check stands in the body itself.
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  test::TempDir home;
  auto launcher = Launcher::start_set_up(home.path(), {{"language", "de"}, {"shortcutsAsked", false}},
                                         /*beside_core=*/true);
  ASSERT_TRUE(launcher.wait_for_frame());
  auto& driver = launcher.driver();
  auto body = Launcher::poll([&]() -> std::optional<Json> {
    Json b = driver.execute("const p = document.querySelector('[data-testid=shortcuts-prompt] .body'); return p ? p.textContent : null;");
    if (b.is_null()) return std::nullopt;
    return b;
  });
  ASSERT_TRUE(body.has_value()) << "the shortcuts question never showed";
  EXPECT_EQ(*body, "Eine Verknüpfung auf dem Schreibtisch und im Anwendungsmenü anlegen?");
  driver.execute(
      "[...document.querySelectorAll('[data-testid=shortcuts-prompt] button')]"
      "  .find((b) => b.textContent.trim() === 'Ja').click();");
  // Takes the first warning notice on the page, whatever it is about; the comparisons below tell
  // whether it is the expected one.
  auto notice = Launcher::poll([&]() -> std::optional<Json> {
    Json n = driver.execute(
        "const n = document.querySelector('.notice.warn');"
        "return n ? { title: n.querySelector('.title').textContent, body: n.querySelector('.body').textContent } : null;");
    if (n.is_null()) return std::nullopt;
    return n;
  });
  ASSERT_TRUE(notice.has_value()) << "no notice after Yes";
  EXPECT_EQ(notice->at("title"), "Verknüpfung nur im Anwendungsmenü erstellt");
  EXPECT_EQ(notice->at("body"),
            fmt::format("Es gibt keinen Schreibtisch-Ordner ({}), daher fehlt die Verknüpfung dort.",
                        (home / "Desktop").string()));
  const fs::path entry = home / ".local" / "share" / "applications" / "Velmo.desktop";
  EXPECT_TRUE(fs::is_regular_file(entry)) << entry;
  // Yes must not create the missing folder just to have a place for the shortcut.
  EXPECT_FALSE(fs::exists(home / "Desktop"));
  auto dir = fs::path(VELMO_BUILD_DIR) / "test-artefacts" / "prompts";
  fs::create_directories(dir);
  EXPECT_TRUE(keep_display_picture(driver, dir / "shortcuts-no-desktop-de.png"));
}

}  // namespace
}  // namespace velmo::e2e
