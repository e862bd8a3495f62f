// The Settings page in the real window over the real back end: search and the untested fold,
// a change that says Saved and lands in settings.ini, the theme in launcher-config.json, a new
// data folder while a change is pending, and the shortcuts in the test's own folders.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "settings/settings_ini.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {
namespace fs = std::filesystem;

// Each test calls start() first: it fills launcher_, which driver(), until(), click() and tab()
// all go through. The tests then act on the page by script and check both what the page shows and
// what reached the files under home_.
class SettingsPage : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp() keeps the test body from running, so no launcher is started without a
    // display.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }
  // start() sets this variable in the test process itself so that the launcher inherits it; left
  // set, it would carry over into later tests of the same process.
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  fs::path data() const { return home_.path() / "data"; }

  // A launcher past the first-run form, its frame settled, on the Settings page.
  void start(const std::string& language = "") {
    fs::create_directories(home_.path() / "Desktop");
    ::setenv("XDG_DATA_HOME", (home_.path() / "share").string().c_str(), 1);
    // The old launcher must end before the next starts: emplace() would build its argument first,
    // leaving two launchers running over the same home. This matters where one test calls start()
    // several times.
    launcher_.reset();
    launcher_.emplace(Launcher::start_set_up(home_.path(), {{"language", language}}));
    ASSERT_TRUE(launcher_->wait_for_frame()) << "the frame never appeared";
    driver().execute("document.getElementById('tab-settings').click();");
    ASSERT_TRUE(until("document.querySelector('[data-testid=\"settings-page\"]') !== null"));
  }

  fs::path config_file() const { return home_.path() / "config" / "app.velmo.launcher" / "launcher-config.json"; }

  WebDriver& driver() { return launcher_->driver(); }

  // Polls a page expression until it is true.
  bool until(const std::string& expression) {
    // The expression is reduced to true or null, so a falsy answer means another poll. It has to
    // be a single JavaScript expression, since it is placed inside parentheses.
    return Launcher::poll([&]() -> std::optional<Json> {
             Json v;
             try {
               v = driver().execute("return (" + expression + ") ? true : null;");
             } catch (const WebDriverError& e) {
               // The driver's answer to a script that met the page while it was being replaced.
               if (std::string_view(e.what()).find("Could not parse script result") == std::string_view::npos) throw;
               // A page caught in mid-replacement counts as "not yet"; other driver errors are
               // rethrown and end the wait.
               return std::nullopt;
             }
             if (v.is_null()) return std::nullopt;
             return v;
           }).has_value();
  }

  void click(const std::string& selector) {
    // dump() makes the selector a quoted JavaScript string with its inner quotes escaped, so
    // [data-testid="x"] survives being pasted into the script.
    ASSERT_TRUE(until("document.querySelector(" + Json(selector).dump() + ") !== null")) << selector;
    driver().execute("document.querySelector(arguments[0]).click();", Json::array({selector}));
  }

  void tab(const std::string& id) { click("[data-testid=\"settings-tab-" + id + "\"]"); }

  // A file that cannot be opened reads as an empty string, which lets callers poll for one that is
  // not written yet.
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The match is tied to a whole line: motion_blur with on accepts "motion_blur = on" but neither
  // "motion_blur_limit = on" nor "motion_blur = only". Key and value go in as regex text, so
  // special characters in them would need escaping.
  static bool has_line(const fs::path& ini, const std::string& key, const std::string& value) {
    return std::regex_search(read(ini), std::regex("(^|\\n)\\s*" + key + "\\s*=\\s*" + value + "\\s*(\\r?\\n|$)"));
  }

  // Declared before launcher_, so it is destroyed after it and the folder outlives the program
  // using it.
  test::TempDir home_;
  std::optional<Launcher> launcher_;
};

TEST_F(SettingsPage, SearchFindsTheBlurRowsAndTheUntestedFoldShowsItsFiveGroups) {
  start();
  // Setting value from a script fires no event, so the input event is sent by hand for the page to
  // notice the text.
  driver().execute(
      "const s = document.querySelector('[data-testid=\"settings-search\"]');"
      "s.value = 'blur'; s.dispatchEvent(new Event('input', { bubbles: true }));");
  ASSERT_TRUE(until("document.querySelectorAll('[data-testid=\"search-graphics\"] .row').length === 3"));
  EXPECT_EQ(driver().execute("return [...document.querySelectorAll('.spanel .row b')].map((b) => b.textContent);"),
            Json::array({"Motion blur", "Motion blur limit", "Motion blur strength"}));

  driver().execute(
      "const s = document.querySelector('[data-testid=\"settings-search\"]');"
      "s.value = ''; s.dispatchEvent(new Event('input', { bubbles: true }));");
  tab("advanced");
  click("[data-testid=\"untested-fold\"] .fhead");
  ASSERT_TRUE(until("document.querySelectorAll('[data-testid=\"untested-fold\"] .sec').length > 0"));
  // Compares headings, their order and the row count of each group, 81 rows in all; adding or
  // moving an untested setting means changing this list.
  EXPECT_EQ(driver().execute(
                "return [...document.querySelectorAll('[data-testid=\"untested-fold\"] .sec')]"
                "  .map((s) => [s.querySelector('h3').textContent, s.querySelectorAll('.row').length]);"),
            Json::parse(R"([["World, vehicles and people", 23], ["Shadows and ray tracing", 15], ["Lighting", 9],
                            ["Water and reflections", 11], ["Detail and streaming", 23]])"));
}

TEST_F(SettingsPage, AChangeSaysSavedAndLandsInSettingsIniAndOceanInTheConfiguration) {
  start();
  click("[data-row=\"motion_blur\"] button[data-value=\"on\"]");
  ASSERT_TRUE(until("document.querySelector('[data-testid=\"settings-saved\"]') !== null")) << "no Saved flash";
  const fs::path ini = settings_ini_path(data());
  // The file is polled on its own, so the test does not rely on the flash and the write coming in
  // a fixed order.
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    if (has_line(ini, "motion_blur", "on")) return Json(true);
    return std::nullopt;
  })) << read(ini);

  tab("paths");
  click("[data-testid=\"theme-ocean\"]");
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    // With exceptions off, a missing or half-written file parses to a discarded value, which is no
    // object, and the poll goes on.
    Json config = Json::parse(read(config_file()), nullptr, false);
    // The ocean button is stored as the preset "obsidian", while the page's own theme attribute
    // reads "ocean"; the two names must not be merged here.
    if (config.is_object() && config.value("theme", Json::object()).value("preset", "") == "obsidian") return Json(true);
    return std::nullopt;
  })) << read(config_file());
  EXPECT_TRUE(until("document.documentElement.dataset.theme === 'ocean'"));
}

TEST_F(SettingsPage, ANewDataFolderKeepsThePendingChangeInTheOldOneAndShowsItsOwnValues) {
  start();
  const fs::path other = home_.path() / "other data";
  fs::create_directories(other);
  // the new folder already says the trainer is off
  ASSERT_EQ(launcher_->invoke("save_settings", {{"dataDir", other.string()}, {"changes", {{"trainer", "off"}}}}).at("ok"), true);
  tab("paths");
  ASSERT_TRUE(until("document.querySelector('[data-row=\"trainer\"]') !== null"));
  // The change is still waiting to be sent when the new folder is entered.
  driver().execute(
      "document.querySelector('[data-row=\"trainer\"] button[data-value=\"on\"]').click();"
      "const f = document.querySelector('[data-testid=\"path-dataDir\"]');"
      "f.value = arguments[0]; f.dispatchEvent(new Event('input', { bubbles: true }));"
      "f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));",
      Json::array({other.string()}));
  // Once the configuration names the new folder, both ini files are read just once, so the pending
  // change must have reached the old folder by then.
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    Json config = Json::parse(read(config_file()), nullptr, false);
    if (config.is_object() && config["paths"].value("dataDir", "") == other.string()) return Json(true);
    return std::nullopt;
  })) << read(config_file());
  EXPECT_TRUE(has_line(settings_ini_path(data()), "trainer", "on")) << read(settings_ini_path(data()));
  EXPECT_TRUE(has_line(settings_ini_path(other), "trainer", "off")) << read(settings_ini_path(other));
  // The row was clicked to "on" a moment ago; "off" can only show if the page took up the new
  // folder's value.
  EXPECT_TRUE(until("document.querySelector('[data-row=\"trainer\"] button[data-value=\"off\"]')"
                    "  .getAttribute('aria-checked') === 'true'"));
}

TEST_F(SettingsPage, CreateShortcutsWritesBothEntriesIntoTheUsersFolders) {
  start();
  tab("paths");
  click("[data-testid=\"create-shortcuts\"] button");
  // The notice is awaited first because the two files below are read without polling.
  ASSERT_TRUE(until("[...document.querySelectorAll('[data-notice]')].some((n) =>"
                    "  n.textContent.includes('Shortcuts created on the desktop and in the applications menu'))"))
      << driver().execute("return document.querySelector('[data-testid=\"notice-host\"]').textContent;").dump();
  // The second path follows from XDG_DATA_HOME, which start() points at the home's share folder.
  for (const fs::path& link : {home_.path() / "Desktop" / "Velmo.desktop", home_.path() / "share" / "applications" / "Velmo.desktop"}) {
    std::string text = read(link);
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos) << link;
    // The newline straight after the closing quote also proves that no arguments follow the
    // program's path.
    EXPECT_NE(text.find("Exec=\"" + fs::canonical(launcher_binary()).string() + "\"\n"), std::string::npos) << text;
  }
}

// No row runs past the panel's edge in any language.
TEST_F(SettingsPage, EveryTabFitsItsPanelInEveryLanguage) {
  for (const std::string lang : {"en", "fr", "de", "es", "pt", "ru"}) {
    SCOPED_TRACE(lang);
    start(lang);
    // Measuring before the language is applied would judge the wrong texts.
    ASSERT_TRUE(until("document.documentElement.lang === " + Json(lang).dump()));
    for (const std::string t : {"graphics", "upscaling", "paths", "advanced"}) {
      tab(t);
      ASSERT_TRUE(until("document.querySelector('[data-testid=\"settings-page\"]').dataset.tab === " + Json(t).dump()));
      // A row is reported if it passes the panel's right edge or its content is wider than itself.
      // One pixel is allowed for rounding: with the edge at 800, a row ending at 800.6 passes and
      // one ending at 802 is listed by its data-row name.
      Json over = driver().execute(
          "const panel = document.querySelector('.spanel'); const edge = panel.getBoundingClientRect().right;"
          "return [...panel.querySelectorAll('.row')].filter((r) => r.getBoundingClientRect().right > edge + 1"
          "  || r.scrollWidth > r.clientWidth + 1).map((r) => r.dataset.row);");
      EXPECT_EQ(over, Json::array()) << t;
    }
  }
}

}  // namespace
}  // namespace velmo::e2e
