// The Mods page in the real window over the real back end: a mod the record holds shows as
// installed, and Remove deletes its file and the record. Screenshots of the page in German and
// Russian are kept under the build folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/digest.hpp"
#include "support/configured_home.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

using test::sha256_hex;

// start() fills home_ and launcher_; card(), keep_screenshot() and driver() all go through
// launcher_, so a test calls start() first.
class ModsPage : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so launcher_ stays empty and no window is
    // opened.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }

  // A launcher set up with its core, whose mods folder holds one mod the launcher recorded.
  void start(const std::string& language) {
    core_ = lay_out_configured_home(home_.path(), {{"language", language}});
    // The record below carries the SHA-256 of exactly these bytes, so the text has to change in
    // both places together.
    home_.write("core/mods/fp_drivecam.dll", "camera code");
    // Left out of the record on purpose: the removal test checks that this file is still there
    // afterwards.
    home_.write("core/mods/mine.asi", "the player's own");
    // The key is the id the card carries in data-mod, and each path is relative to the mods
    // folder.
    Json record = {{"schema", 1},
                   {"mods",
                    {{"fp-drivecam",
                      {{"version", "v0.5.0"},
                       {"files", Json::array({{{"path", "fp_drivecam.dll"}, {"sha256", sha256_hex("camera code")}}})},
                       {"dirs", Json::array()}}}}}};
    home_.write("core/mods/launcher-mods.json", record.dump(2) + "\n");
    ::setenv("TAVERIN_SKIP_FILE_CHECK", "1", 1);
    // The variable is set only around this call: a process started during it inherits the value,
    // one started later does not.
    launcher_.emplace(Launcher::start_in(home_.path()));
    ::unsetenv("TAVERIN_SKIP_FILE_CHECK");
    // An empty optional means "not yet" and a value ends the wait. The tab is clicked only after
    // setupSeen is '1', since the first start opens PC Setup by itself and could take the page
    // away again.
    auto shown = Launcher::poll([&]() -> std::optional<Json> {
      Json ready = driver().execute(
          "const w = document.querySelector('.win');"
          "return w && !w.classList.contains('introing') && !document.documentElement.hasAttribute('data-vt')"
          "  && localStorage.getItem('velmo.setupSeen') === '1' ? true : null;");
      if (ready.is_null()) return std::nullopt;
      return ready;
    });
    ASSERT_TRUE(shown.has_value()) << "the frame never appeared";
    driver().execute("document.getElementById('tab-mods').click();");
    // Settled: the page switch is over and nothing on it still moves.
    auto cards = Launcher::poll([&]() -> std::optional<Json> {
      // A count of 0 is turned into null, so an empty list keeps the wait going instead of ending
      // it.
      Json n = driver().execute(
          "const settled = document.querySelector('.win').dataset.page === 'mods'"
          "  && !document.documentElement.hasAttribute('data-vt') && document.getAnimations().length === 0;"
          "return settled ? (document.querySelectorAll('li.mod').length || null) : null;");
      if (n.is_null()) return std::nullopt;
      return n;
    });
    ASSERT_TRUE(cards.has_value()) << "the mods never showed";
    // Counts every card, recorded or not, so this number moves with the list of mods the page
    // offers.
    EXPECT_EQ(cards->get<int>(), 15);
  }

  // Needs the card to be on the page: with no match c is null and the script throws. The state is
  // the raw text in the page's language, while button labels are trimmed.
  Json card(const std::string& id) {
    return driver().execute(
        "const c = document.querySelector(`li.mod[data-mod=\"${arguments[0]}\"]`);"
        "return { state: c.querySelector('.stt').textContent, tone: c.className,"
        "  buttons: [...c.querySelectorAll('button')].map((b) => b.textContent.trim()) };",
        Json::array({id}));
  }

  void keep_screenshot(const std::string& name) {
    fs::path dir = fs::path(VELMO_SOURCE_DIR) / "build" / "screenshots";
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << driver().screenshot_png();
  }

  WebDriver& driver() { return launcher_->driver(); }

  // Members are destroyed in reverse order, so launcher_ goes before the folder it runs in.
  test::TempDir home_;
  fs::path core_;
  std::optional<Launcher> launcher_;
};

TEST_F(ModsPage, ARecordedModShowsInstalledAndRemoveDeletesItsFileAndTheRecord) {
  start("en");
  Json installed = card("fp-drivecam");
  EXPECT_EQ(installed.at("state"), "Installed");
  EXPECT_NE(installed.at("tone").get<std::string>().find("ok"), std::string::npos);
  EXPECT_EQ(installed.at("buttons"), Json::array({"Remove"}));
  EXPECT_EQ(card("tolvahook").at("buttons"), Json::array()) << "pending, and no page address is set";
  EXPECT_EQ(driver().execute("return document.querySelector('[data-testid=\"mods-folder\"]').textContent;"),
            (home_.path() / "core" / "mods").string());

  // The button is found by its English label, which ties this step to start("en").
  driver().execute(
      "[...document.querySelectorAll('li.mod[data-mod=\"fp-drivecam\"] button')]"
      ".find((b) => b.textContent.trim() === 'Remove').click();");
  auto removed = Launcher::poll([&]() -> std::optional<Json> {
    Json s = card("fp-drivecam").at("state");
    if (s != "Not installed") return std::nullopt;
    return s;
  });
  ASSERT_TRUE(removed.has_value()) << card("fp-drivecam").dump();
  // The disk is read once, without polling, so the card may say "Not installed" only after the
  // files are gone.
  EXPECT_FALSE(fs::exists(home_.path() / "core" / "mods" / "fp_drivecam.dll"));
  // The record held this one mod; with its last entry gone the whole file goes, rather than
  // staying as an empty list.
  EXPECT_FALSE(fs::exists(home_.path() / "core" / "mods" / "launcher-mods.json"));
  EXPECT_TRUE(fs::exists(home_.path() / "core" / "mods" / "mine.asi"));
  auto notice = Launcher::poll([&]() -> std::optional<Json> {
    Json n = driver().execute("const n = document.querySelector('.notice'); return n ? n.textContent : null;");
    if (n.is_null()) return std::nullopt;
    return n;
  });
  ASSERT_TRUE(notice.has_value());
  EXPECT_NE(notice->get<std::string>().find("FP DriveCam removed."), std::string::npos) << *notice;
}

// The pair is the language and its word for "Installed". ModsPage already derives from
// testing::Test, so only the parameter interface is added.
class ModsPageIn : public ModsPage, public testing::WithParamInterface<std::pair<std::string, std::string>> {};

// Each language in a window of its own; the screenshot is for looking at the page by eye.
TEST_P(ModsPageIn, ShowsTheLanguageAndEveryCardHoldsItsControls) {
  const auto& [language, installed] = GetParam();
  start(language);
  EXPECT_EQ(card("fp-drivecam").at("state"), installed);
  // One pixel of slack absorbs rounding: at a clientWidth of 300, a scrollWidth of 301 passes and
  // 302 is listed. The result names the cards or panels at fault, so a failure shows which ones.
  Json overflow = driver().execute(
      "return [...document.querySelectorAll('li.mod, .mods .panel')].filter((c) => c.scrollWidth > c.clientWidth + 1)"
      "  .map((c) => c.dataset.mod || c.dataset.testid);");
  EXPECT_EQ(overflow, Json::array());
  // A few frames, so the screenshot holds what the page now shows.
  driver().execute_async(
      "const done = arguments[arguments.length - 1]; let n = 0;"
      "const step = () => (++n < 30 ? requestAnimationFrame(step) : done(true)); requestAnimationFrame(step);");
  keep_screenshot("mods-" + language + ".png");
}

// The second value must equal the card's state text exactly.
INSTANTIATE_TEST_SUITE_P(Languages, ModsPageIn,
                         testing::Values(std::pair<std::string, std::string>{"de", "Installiert"},
                                         std::pair<std::string, std::string>{"ru", "Установлен"}));

}  // namespace
}  // namespace velmo::e2e
