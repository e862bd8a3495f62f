// The main road in the real window: PLAY with the fake core as taverin.exe, its progress and
// output on the Play and Console pages, a crash explained, a run stopped, and a quick setting
// that reaches settings.ini on disk.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/digest.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

class PlayRoad : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
    test::install_fake("fake_opener", bin_.path(), "xdg-open");
    path_.emplace(bin_.path());
    core_exe_ = test::install_fake("fake_core", setup_.path() / "core", "taverin.exe");
    fs::create_directories(setup_.path() / "game");
    std::ofstream(setup_.path() / "game" / "game_scarlett_master.exe") << "game";
    fs::create_directories(setup_.path() / "data");
    fs::create_directories(setup_.path() / "cache");
  }

  fs::path core_dir() const { return setup_.path() / "core"; }

  void script(const Json& calls) { std::ofstream(core_dir() / "fake-core.json") << Json{{"calls", calls}}.dump(); }

  void go(const std::string& name) { std::ofstream(core_dir() / name) << ""; }

  void start(const std::string& language = "en") {
    Json config = {{"paths",
                    {{"gameDir", (setup_.path() / "game").string()},
                     {"taverinExe", core_exe_.string()},
                     {"dataDir", (setup_.path() / "data").string()},
                     {"cacheDir", (setup_.path() / "cache").string()},
                     {"shaderReplace", ""}}},
                   {"language", language},
                   // past the one-time questions, which would cover the screens this test keeps
                   {"shortcutsAsked", true},
                   {"savesOffered", true}};
    auto file = home_.path() / "config" / "app.velmo.launcher" / "launcher-config.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << config.dump(2) << '\n';
    launcher_.emplace(Launcher::start_in(home_.path()));
    // Settled: the intro is over and the first start's opening of PC Setup has been made.
    ASSERT_TRUE(wait_for("document.querySelector('.win') && !document.querySelector('.win').classList.contains('introing')"
                         " && localStorage.getItem('velmo.setupSeen') === '1'"))
        << launcher_->driver().log_tail();
    go_to("play");
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=play-button]') !== null"))
        << launcher_->driver().log_tail();
  }

  // The page shown once the switch has settled (with motion on it runs a view transition).
  // A press while a transition still runs may be taken by the page that is leaving: press again.
  void go_to(const std::string& page) {
    const std::string on = "document.querySelector('.win').dataset.page === " + Json(page).dump();
    ASSERT_TRUE(wait_for("document.documentElement.hasAttribute('data-vt') ? false : " + on +
                         " ? true : (document.getElementById('tab-" + page + "').click(), false)"))
        << "the page never became " << page;
  }

  WebDriver& driver() { return launcher_->driver(); }

  Json run(const std::string& body) { return driver().execute(body); }

  // Waits until the expression is true in the page.
  bool wait_for(const std::string& expression) {
    return Launcher::poll([&]() -> std::optional<Json> {
             Json v = run("return !!(" + expression + ");");
             if (v.is_boolean() && v.get<bool>()) return v;
             return std::nullopt;
           })
        .has_value();
  }

  std::string text_of(const std::string& selector) {
    Json v = run("const e = document.querySelector(" + Json(selector).dump() + "); return e ? e.textContent : null;");
    return v.is_string() ? v.get<std::string>() : "";
  }

  bool screen_is(const std::string& screen) {
    return wait_for("document.querySelector('[data-testid=play-button]')?.dataset.screen === " + Json(screen).dump());
  }

  void click(const std::string& selector) {
    run("document.querySelector(" + Json(selector).dump() + ").click();");
  }

  test::TempDir bin_;
  test::TempDir home_;
  test::TempDir setup_;
  fs::path core_exe_;
  std::optional<test::PathPrepend> path_;
  std::optional<Launcher> launcher_;
};

// What the core does when it is started to play; its subcommands keep the fake's silent answer.
Json when_run(std::initializer_list<Json> steps) {
  return Json::array({Json{{"when", Json::array({"run"})}, {"steps", Json(steps)}}});
}

TEST_F(PlayRoad, PlayCompilesPlaysCrashesAndIsExplainedThenAStopEndsReady) {
  script(when_run({{{"out", "core says hello"}},
             {{"out", "loading the world"}},
             // the two pipes are read apart: a pause keeps their lines in this order
             {{"sleepMs", 300}},
             {{"err", "a warning on stderr"}},
             {{"sleepMs", 300}},
             {{"out", "@progress shaders 10 100 30"}},
             {{"waitFile", "to-pipelines"}},
             {{"out", "@progress pipelines 40 100 12"}},
             {{"waitFile", "to-frames"}},
             {{"out", "58.3 fps, 17.1 ms/frame"}},
             {{"waitFile", "to-crash"}},
             {{"crash", "segv"}}}));
  start();
  click("[data-testid=play-button]");

  ASSERT_TRUE(screen_is("compiling-shaders")) << text_of("[data-testid=play-button]");
  EXPECT_TRUE(wait_for("document.querySelector('[data-testid=under-line]').textContent.includes('10 / 100 shaders translated')"))
      << text_of("[data-testid=under-line]");
  EXPECT_EQ(run("return [...document.querySelectorAll('.steps li')].map((li) => li.className.includes('on'));"),
            Json::parse("[true,false]"));
  go("to-pipelines");
  ASSERT_TRUE(screen_is("compiling-pipelines"));
  EXPECT_TRUE(wait_for("document.querySelector('[data-testid=play-label]').textContent === 'COMPILING 40%'"))
      << text_of("[data-testid=play-label]");
  go("to-frames");
  ASSERT_TRUE(screen_is("playing"));
  EXPECT_EQ(text_of("[data-testid=play-label]"), "STOP");

  // The console holds the core's lines in order, each under its source.
  go_to("console");
  // Four of the game's own lines: the launcher's lines come in between, in batches of a frame.
  ASSERT_TRUE(wait_for("[...document.querySelectorAll('[data-testid=log-row]')]"
                       ".filter((r) => r.querySelector('.src').textContent !== 'Velmo').length >= 4"));
  Json rows = run(
      "return [...document.querySelectorAll('[data-testid=log-row]')]"
      ".map((r) => r.querySelector('.src').textContent + ' ' + r.querySelector('.tx').textContent)"
      ".filter((s) => !s.startsWith('Velmo '));");
  EXPECT_EQ(rows, Json::parse(R"(["Game core says hello","Game loading the world","Game a warning on stderr","Game 58.3 fps, 17.1 ms/frame"])"));
  run("window.__copied = null; navigator.clipboard.writeText = async (t) => { window.__copied = t; };");
  click(".console .acts button");
  ASSERT_TRUE(wait_for("window.__copied !== null"));
  std::string copied = run("return window.__copied;").get<std::string>();
  EXPECT_NE(copied.find(" stdout core says hello\n"), std::string::npos) << copied;
  EXPECT_NE(copied.find(" stderr a warning on stderr\n"), std::string::npos) << copied;

  go_to("play");
  ASSERT_TRUE(wait_for("document.querySelector('[data-testid=play-button]')"));
  go("to-crash");
  ASSERT_TRUE(wait_for("document.querySelector('[data-testid=failure-notice]')"));
  EXPECT_EQ(text_of("[data-testid=failure-notice] .title"), "The game closed unexpectedly");
  EXPECT_EQ(text_of("[data-testid=failure-notice] .body").rfind("Memory access error (0xC0000005).", 0), 0u)
      << text_of("[data-testid=failure-notice] .body");
  EXPECT_TRUE(screen_is("failed"));

  // A second run, stopped with STOP after the guard has passed, ends Ready with the core gone.
  script(when_run({{{"pidFile", "core.pid"}}, {{"out", "60 fps"}}, {{"hang", true}}}));
  click("[data-testid=play-button]");
  ASSERT_TRUE(screen_is("playing"));
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
                if (fs::exists(core_dir() / "core.pid")) return Json(true);
                return std::nullopt;
              }).has_value());
  int pid = 0;
  std::ifstream(core_dir() / "core.pid") >> pid;
  ASSERT_GT(pid, 0);
  run("window.__t0 = performance.now();");
  ASSERT_TRUE(wait_for("performance.now() - window.__t0 > 600"));
  click("[data-testid=play-button]");
  // Which idle screen depends on the shader state the fake core leaves; the run is over.
  EXPECT_TRUE(wait_for("['ready', 'first-start', 'new-driver', 'may-compile'].includes("
                       "document.querySelector('[data-testid=play-button]').dataset.screen)"))
      << text_of("[data-testid=play-button]");
  EXPECT_EQ(text_of("[data-testid=play-label]"), "PLAY");
  EXPECT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
                if (kill(pid, 0) != 0) return Json(true);
                return std::nullopt;
              }).has_value())
      << "the core " << pid << " still runs";
  EXPECT_EQ(run("return document.querySelector('[data-testid=failure-notice]') === null;"), true);
}

TEST_F(PlayRoad, AQuickSettingChangedInTheDrawerLandsInSettingsIni) {
  start();
  click("[data-testid=under-line] .lnk");
  ASSERT_TRUE(wait_for("document.querySelector('.drawer.open')"));
  click("[data-testid=quick-frame_rate] [data-value='60']");
  const fs::path ini = setup_.path() / "data" / "7952987A" / "settings.ini";
  auto landed = Launcher::poll([&]() -> std::optional<Json> {
    std::ifstream in(ini);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("frame_rate = 60") != std::string::npos) return Json(text);
    return std::nullopt;
  });
  ASSERT_TRUE(landed.has_value()) << "settings.ini never held the frame-rate cap";
  EXPECT_EQ(run("return document.querySelector('[data-testid=quick-frame_rate] .opt.on').dataset.value;"), "60");
}

// While the game plays, the saves panel's Import is off, with the reason beside it (the running
// game writes its saves); once it has ended Import is back. In German, with a picture of the panel.
TEST_F(PlayRoad, TheSavesImportWaitsForTheGameToEnd) {
  script(when_run({{{"out", "58.3 fps, 17.1 ms/frame"}}, {{"waitFile", "to-end"}}}));
  start("de");
  click("[data-testid=play-button]");
  ASSERT_TRUE(screen_is("playing")) << text_of("[data-testid=play-button]");
  go_to("setup");
  const std::string import_button =
      "[...document.querySelectorAll('[data-testid=saves-panel] button')].find((b) => b.textContent.trim() === 'Importieren')";
  ASSERT_TRUE(wait_for("document.querySelector('[data-testid=saves-game-running]') !== null && " + import_button +
                       "?.disabled === true"))
      << text_of("[data-testid=saves-panel]");
  EXPECT_EQ(text_of("[data-testid=saves-game-running]"),
            "Schließen Sie zuerst das Spiel: Es schreibt seine Spielstände, während es läuft.");
  run("document.querySelector('[data-testid=saves-panel]').scrollIntoView({ block: 'center' });");
  const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "screenshots";
  fs::create_directories(dir);
  std::ofstream(dir / "saves-while-playing-de.png", std::ios::binary) << driver().screenshot_png();
  go("to-end");
  EXPECT_TRUE(wait_for("document.querySelector('[data-testid=saves-game-running]') === null"))
      << text_of("[data-testid=saves-panel]");
}

// PLAY while a mod's removal holds the operation lock: the refusal names that job, in the
// player's language. The removal is held at its first read of the mods record, a pipe the test
// writes the record into once PLAY has been answered.
class PlayWhileAModJobRuns : public PlayRoad,
                             public testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(PlayWhileAModJobRuns, IsRefusedWithTheJobNamed) {
  const auto [language, sentence] = GetParam();
  const fs::path mods = core_dir() / "mods";
  fs::create_directories(mods);
  std::ofstream(mods / "fp_drivecam.dll") << "camera code";
  const std::string record =
      Json{{"schema", 1},
           {"mods",
            {{"fp-drivecam",
              {{"version", "v0.5.0"},
               {"files", Json::array({{{"path", "fp_drivecam.dll"}, {"sha256", test::sha256_hex("camera code")}}})},
               {"dirs", Json::array()}}}}}}
          .dump(2) +
      "\n";
  std::ofstream(mods / "launcher-mods.json") << record;
  start(language);
  go_to("mods");
  const std::string remove_button =
      "[...document.querySelectorAll('li.mod[data-mod=\"fp-drivecam\"] button')]"
      ".find((b) => b.textContent.trim() !== '')";
  ASSERT_TRUE(wait_for(remove_button));

  fs::remove(mods / "launcher-mods.json");
  ASSERT_EQ(::mkfifo((mods / "launcher-mods.json").c_str(), 0600), 0);
  run(remove_button + ".click();");
  // A writer can open the pipe once the job has opened it to read: from then on it holds the lock.
  int writer = -1;
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
                writer = ::open((mods / "launcher-mods.json").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer < 0) return std::nullopt;
                return Json(true);
              }).has_value())
      << "the removal never read the record";

  go_to("play");
  click("[data-testid=play-button]");
  const bool refused = wait_for("document.querySelector('[data-testid=failure-notice] .body')");
  const std::string body = text_of("[data-testid=failure-notice] .body");
  const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "screenshots";
  fs::create_directories(dir);
  std::ofstream(dir / ("play-refused-" + std::string(language) + ".png"), std::ios::binary)
      << driver().screenshot_png();

  // The job goes on and ends as the player asked.
  ASSERT_EQ(::write(writer, record.data(), record.size()), static_cast<ssize_t>(record.size()));
  ::close(writer);
  ASSERT_TRUE(refused) << "PLAY was not refused";
  EXPECT_NE(body.find(sentence), std::string::npos) << body;
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
                if (fs::exists(mods / "fp_drivecam.dll")) return std::nullopt;
                return Json(true);
              }).has_value())
      << "the removal did not finish";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PlayWhileAModJobRuns,
    testing::Values(std::pair("en", "A mod is being installed or removed: wait until it ends, then try again."),
                    std::pair("de", "Ein Mod wird gerade installiert oder entfernt: Warten Sie, bis das "
                                    "abgeschlossen ist, und versuchen Sie es dann erneut.")),
    [](const auto& info) { return std::string(info.param.first); });

// Every language on the screens a run goes through: PLAY's label stays inside the button and the
// headline inside its block; a screenshot of each screen is kept under the build folder.
class PlayInEveryLanguage : public PlayRoad, public testing::WithParamInterface<const char*> {
 protected:
  void shoot(const std::string& screen) {
    const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "screenshots";
    fs::create_directories(dir);
    std::ofstream(dir / ("play-" + std::string(GetParam()) + "-" + screen + ".png"), std::ios::binary)
        << driver().screenshot_png();
  }

  // Measured once the label has been fitted, after the fonts have loaded.
  void expect_fits(const std::string& screen) {
    ASSERT_TRUE(wait_for("document.fonts.status === 'loaded'"));
    Json m = run(
        "const b = document.querySelector('[data-testid=play-button]').getBoundingClientRect();"
        "const l = document.querySelector('[data-testid=play-label]').getBoundingClientRect();"
        "const h = document.querySelector('.page-play .copy');"
        "return { inside: l.left >= b.left - 0.5 && l.right <= b.right + 0.5,"
        "  headline: h.scrollWidth <= h.clientWidth + 1,"
        "  label: document.querySelector('[data-testid=play-label]').textContent };");
    EXPECT_TRUE(m.at("inside").get<bool>()) << screen << ": " << m.dump();
    EXPECT_TRUE(m.at("headline").get<bool>()) << screen << ": " << m.dump();
    shoot(screen);
  }
};

TEST_P(PlayInEveryLanguage, EachScreenOfARunFits) {
  script(when_run({{{"out", "@progress shaders 9 100 1500"}},
                   {{"waitFile", "to-frames"}},
                   {{"out", "58.3 fps, 17.1 ms/frame"}},
                   {{"waitFile", "to-crash"}},
                   {{"crash", "segv"}}}));
  start(GetParam());
  expect_fits("idle");
  click("[data-testid=play-button]");
  ASSERT_TRUE(wait_for("document.querySelector('[data-testid=under-line] b')"));
  expect_fits("compiling");
  go("to-frames");
  ASSERT_TRUE(screen_is("playing"));
  expect_fits("playing");
  go("to-crash");
  ASSERT_TRUE(wait_for("document.querySelector('[data-testid=failure-notice]')"));
  expect_fits("failed");
  click("[data-testid=under-line] .lnk");
  ASSERT_TRUE(wait_for("document.querySelector('.drawer.open')"));
  shoot("drawer");
}

INSTANTIATE_TEST_SUITE_P(Languages, PlayInEveryLanguage, testing::Values("en", "fr", "de", "es", "pt", "ru"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace velmo::e2e
