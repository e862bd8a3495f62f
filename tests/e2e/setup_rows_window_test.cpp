// What PC Setup, Play and Settings say of the game folder and the runtime files in the real
// window, with the real back end and the fake core: runtime files this build has no digest for
// are present, not damaged; a game folder that fails the quick test is named on Play beside PLAY;
// and a runtime this build cannot fetch is named as such, with no button that could only fail.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "settings/settings_ini.hpp"
#include "support/configured_home.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

class SetupRows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }

  void start(const std::string& language, bool skip_file_check) {
    core_ = lay_out_configured_home(home_.path(), {{"language", language}});
    if (skip_file_check) ::setenv("TAVERIN_SKIP_FILE_CHECK", "1", 1);
    launcher_.emplace(Launcher::start_in(home_.path()));
    ::unsetenv("TAVERIN_SKIP_FILE_CHECK");
    ASSERT_TRUE(wait_for("localStorage.getItem('velmo.setupSeen') === '1'")) << launcher_->driver().log_tail();
  }

  // The script's answer once it is not null.
  std::optional<Json> wait_value(const std::string& script) {
    return Launcher::poll([&]() -> std::optional<Json> {
      Json v;
      try {
        v = driver().execute(script);
      } catch (const WebDriverError& e) {
        // The driver's answer to a script that met the page while it was being replaced.
        if (std::string_view(e.what()).find("Could not parse script result") == std::string_view::npos) throw;
        return std::nullopt;
      }
      if (v.is_null() || v == false) return std::nullopt;
      return v;
    });
  }

  bool wait_for(const std::string& expression) { return wait_value("return !!(" + expression + ");").has_value(); }

  void go_to(const std::string& page) {
    const std::string on = "document.querySelector('.win').dataset.page === " + Json(page).dump();
    ASSERT_TRUE(wait_for("document.documentElement.hasAttribute('data-vt') ? false : " + on +
                         " ? true : (document.getElementById('tab-" + page + "').click(), false)"))
        << "the page never became " << page;
  }

  // Once the page's transitions and row animations have settled.
  void screenshot(const std::string& name) {
    wait_for("!document.documentElement.hasAttribute('data-vt') && document.getAnimations()"
             "  .every((a) => a.playState !== 'running' && a.playState !== 'pending')");
    fs::path out = fs::path(VELMO_LAUNCHER_BINARY).parent_path() / "screenshots" / (name + ".png");
    fs::create_directories(out.parent_path());
    std::ofstream(out, std::ios::binary) << driver().screenshot_png();
  }

  // The window at that size, with the page laid out for it.
  void at_size(int width, int height) {
    driver().set_window_rect(width, height);
    ASSERT_TRUE(wait_for("innerWidth === " + std::to_string(width) + " && innerHeight === " + std::to_string(height)))
        << width << "x" << height;
    driver().execute_async("requestAnimationFrame(() => requestAnimationFrame(arguments[0]));");
  }

  // Screenshots of the page at the frame's own size and at the smallest, for a person to look at.
  void screenshots_at_both_sizes(const std::string& name) {
    for (auto [width, height] : {std::pair{1040, 700}, std::pair{820, 560}}) {
      ASSERT_NO_FATAL_FAILURE(at_size(width, height));
      screenshot(name + "-" + std::to_string(width) + "x" + std::to_string(height));
    }
  }

  WebDriver& driver() { return launcher_->driver(); }

  test::TempDir home_;
  fs::path core_;
  std::optional<Launcher> launcher_;
};

TEST_F(SetupRows, RuntimeFilesWithoutADigestHereArePresentNotDamagedAndAskForNothing) {
  // A real release ships SDL3 beside the core; this build has no digest to prove it.
  fs::create_directories(home_.path() / "core");
  std::ofstream(home_.path() / "core" / "SDL3.dll") << "any bytes";
  std::ofstream(home_.path() / "core" / "LICENSE.txt") << "any bytes";
  ASSERT_NO_FATAL_FAILURE(start("de", true));

  auto row = wait_value(
      "const r = document.querySelector('[data-check=runtimes]');"
      "return r ? { cls: r.className, detail: r.querySelector('.detail').textContent,"
      "  button: r.querySelector('.end button')?.textContent ?? null,"
      "  badge: document.querySelector('[data-testid=setup-badge]')?.textContent ?? null } : null;");
  ASSERT_TRUE(row) << "the runtime files row never showed";
  const std::string detail = row->at("detail");
  EXPECT_NE(detail.find("Vorhanden, in dieser Version nicht prüfbar: SDL3 3.4.20"), std::string::npos) << detail;
  EXPECT_EQ(detail.find("SHA-256"), std::string::npos) << detail;
  EXPECT_EQ(row->at("cls").get<std::string>().find("warn"), std::string::npos) << row->dump();
  EXPECT_TRUE(row->at("button").is_null()) << "nothing to install: " << row->dump();
  EXPECT_TRUE(row->at("badge").is_null()) << "no problem on PC Setup: " << row->dump();

  auto status = launcher_->invoke("runtime_status", {{"taverinExe", core_.string()}});
  ASSERT_TRUE(status.at("ok").get<bool>());
  EXPECT_EQ(status.at("value").at(1).at("status"), "Present");
  driver().execute("document.querySelector('[data-check=runtimes]').scrollIntoView({ block: 'center' });");
  screenshot("setup-rows-present-de");
  screenshots_at_both_sizes("setup-rows-present-de");
}

TEST_F(SetupRows, AGameFolderHoldingOnlyTheExecutableIsNamedOnPlayWithAWayToPcSetup) {
  ASSERT_NO_FATAL_FAILURE(start("ru", false));
  go_to("play");
  auto line = wait_value(
      "const l = document.querySelector('[data-testid=problems-line]');"
      "return l ? { text: l.querySelector('.st.issue').textContent, link: l.querySelector('button').textContent,"
      "  play: !document.querySelector('[data-testid=play-button]').disabled } : null;");
  ASSERT_TRUE(line) << "Play never named the problem: "
                    << driver().execute("return document.querySelector('.win').innerText;");
  const std::string text = line->at("text");
  EXPECT_TRUE(text.starts_with("Исправить 1: ")) << text;
  EXPECT_NE(text.find("Файлы игры"), std::string::npos) << text;
  EXPECT_EQ(line->at("link"), "Настройка ПК");
  EXPECT_TRUE(line->at("play").get<bool>()) << "PLAY still starts";
  screenshot("play-problems-ru");
  // At the smaller sizes the line still fits the frame, above PLAY.
  for (auto [width, height] : {std::pair{1040, 700}, std::pair{820, 560}}) {
    ASSERT_NO_FATAL_FAILURE(at_size(width, height));
    Json box = driver().execute(
        "const r = document.querySelector('[data-testid=problems-line]').getBoundingClientRect();"
        "const b = document.querySelector('[data-testid=play-button]').getBoundingClientRect();"
        // in the frame's own units, which the smallest window zooms
        "const w = document.querySelector('.win').getBoundingClientRect();"
        "return { right: r.right, bottom: r.bottom, buttonTop: b.top, width: w.right };");
    EXPECT_LE(box.at("right").get<double>(), box.at("width").get<double>()) << width << ": " << box.dump();
    EXPECT_LE(box.at("bottom").get<double>(), box.at("buttonTop").get<double>()) << width << ": " << box.dump();
    screenshot("play-problems-ru-" + std::to_string(width) + "x" + std::to_string(height));
  }

  driver().execute("document.querySelector('[data-testid=problems-line] button').click();");
  ASSERT_TRUE(wait_for("document.querySelector('.win').dataset.page === 'setup'"));
}

TEST_F(SetupRows, TheFullChecksRefusalShowsWholeInItsPanelAtTheSmallestSize) {
  ASSERT_NO_FATAL_FAILURE(start("de", true));
  ASSERT_NO_FATAL_FAILURE(at_size(820, 560));
  ASSERT_TRUE(wait_for("document.querySelector('[data-testid=game-files-action]') !== null"));
  driver().execute("document.querySelector('[data-testid=game-files-action]').click();");
  auto box = wait_value(
      "const s = document.querySelector('[data-testid=game-files-status].failed');"
      "if (!s) return null;"
      "s.scrollIntoView({ block: 'end' });"
      "const p = s.closest('[data-testid=game-files]').getBoundingClientRect();"
      "const r = s.getBoundingClientRect();"
      "return { text: s.textContent, bottom: r.bottom, panel: p.bottom, clipped: s.scrollHeight > s.clientHeight + 1 };");
  ASSERT_TRUE(box) << "the panel never showed its refusal";
  EXPECT_TRUE(box->at("text").get<std::string>().ends_with("die aus dem Spielpaket erstellt wurde.")) << box->dump();
  EXPECT_LE(box->at("bottom").get<double>(), box->at("panel").get<double>()) << box->dump();
  EXPECT_FALSE(box->at("clipped").get<bool>()) << box->dump();
  screenshot("setup-full-check-de-820x560");
}

TEST_F(SetupRows, SettingsNamesARuntimeThisBuildCannotFetchAndOffersNoDownload) {
  // XeSS frame generation chosen: its runtime is wanted, and this build has no address for it.
  const fs::path ini = settings_ini_path(home_.path() / "data");
  fs::create_directories(ini.parent_path());
  std::ofstream(ini) << "frame_generator = xefg\nframe_generation = 2x\n";
  ASSERT_NO_FATAL_FAILURE(start("de", true));
  go_to("settings");
  ASSERT_TRUE(wait_for("document.querySelector('[data-testid=\"settings-tab-upscaling\"]') !== null"));
  driver().execute("document.querySelector('[data-testid=\"settings-tab-upscaling\"]').click();");
  auto callout = wait_value(
      "const c = document.querySelector('[data-testid=xess-callout]');"
      "return c ? { text: c.innerText, buttons: [...c.querySelectorAll('button')].map((b) => b.textContent.trim()) } : null;");
  ASSERT_TRUE(callout) << "the XeSS callout never showed: "
                       << driver().execute("return document.querySelector('.win').innerText;");
  const std::string text = callout->at("text");
  EXPECT_NE(text.find("In dieser Version nicht verfügbar: Intel XeSS Frame Generation 3.0.2"), std::string::npos) << text;
  EXPECT_EQ(callout->at("buttons").size(), 1u) << "only the licence: " << callout->dump();
  driver().execute("document.querySelector('[data-testid=xess-callout]').scrollIntoView({ block: 'center' });");
  screenshot("settings-unavailable-de");
  screenshots_at_both_sizes("settings-unavailable-de");
}

}  // namespace
}  // namespace velmo::e2e
