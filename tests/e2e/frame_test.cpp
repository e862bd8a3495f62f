// The frame as a player meets it in the real window: the moving backdrop, tab labels that fit in
// every language, one screenshot per page and language kept under the build folder, and a
// window that works without GL or compositing.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <ostream>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

// Screenshots land here for a person to look at; the run keeps them.
std::filesystem::path artefacts() {
  auto dir = std::filesystem::path(VELMO_BUILD_DIR) / "test-artefacts" / "frame";
  std::filesystem::create_directories(dir);
  return dir;
}

void keep_screen(WebDriver& driver, const std::string& name) {
  EXPECT_TRUE(keep_display_picture(driver, artefacts() / name)) << "no screenshot " << name;
}

class Frame : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }

  // A launcher whose game and core are in place, so it starts past the first-run form.
  void start() {
    launcher_.emplace(Launcher::start_set_up(home_.path()));
    ASSERT_TRUE(launcher_->wait_for_frame()) << "the frame never appeared";
  }

  WebDriver& driver() { return launcher_->driver(); }

  // The page shown once the switch has settled (with motion on it runs a view transition).
  void go_to(const std::string& page) {
    if (driver().execute("return document.querySelector('.win').dataset.page;") == page) return;
    driver().execute("document.getElementById('tab-' + arguments[0]).click();", Json::array({page}));
    auto there = Launcher::poll([&]() -> std::optional<Json> {
      Json p = driver().execute(
          "return document.documentElement.hasAttribute('data-vt') ? null"
          " : document.querySelector('.win').dataset.page;");
      if (p == page) return p;
      return std::nullopt;
    });
    ASSERT_TRUE(there.has_value()) << "the page never became " << page;
  }

  // How far the loop has played since it stood at `from`, counted round its end (it loops), once
  // that is more than `at_least` while playing; or nothing.
  std::optional<double> played_since(double from, double at_least) {
    std::optional<double> played;
    auto moved = Launcher::poll([&]() -> std::optional<Json> {
      Json v = driver().execute(
          "const v = document.querySelector('video.bgv');"
          "return { t: v.currentTime, paused: v.paused, error: v.error ? v.error.code : 0,"
          "  duration: v.duration, src: v.currentSrc };");
      last_video_ = v;
      if (v.at("error") != 0) return v;
      if (v.at("paused").get<bool>() || !v.at("duration").is_number()) return std::nullopt;
      double duration = v.at("duration").get<double>();
      double since = std::fmod(v.at("t").get<double>() - from + duration, duration);
      // Just short of a whole round is a position read a little before `from`, not progress.
      if (since <= at_least || since > duration - 0.5) return std::nullopt;
      played = since;
      return v;
    });
    if (!moved || moved->at("error") != 0) return std::nullopt;
    return played;
  }

  test::TempDir home_;
  std::optional<Launcher> launcher_;
  Json last_video_;
};

TEST_F(Frame, ThePlayLoopPlaysPausesAwayFromPlayAndGoesOnFromWhereItWas) {
  start();
  go_to("play");
  auto first = played_since(0, 0.5);
  ASSERT_TRUE(first.has_value()) << "the loop does not play: " << last_video_.dump();
  // The window decodes the VP9 loop, which the page offers first.
  EXPECT_EQ(driver().execute("return document.querySelector('video.bgv').canPlayType('video/webm; codecs=\"vp9\"');"),
            "probably");

  go_to("settings");
  auto paused = Launcher::poll([&]() -> std::optional<Json> {
    Json v = driver().execute("const v = document.querySelector('video.bgv'); return v.paused ? v.currentTime : null;");
    if (v.is_null()) return std::nullopt;
    return v;
  });
  ASSERT_TRUE(paused.has_value()) << "the loop still plays on Settings";

  go_to("play");
  auto again = played_since(paused->get<double>(), 0.3);
  ASSERT_TRUE(again.has_value()) << "the loop did not go on after Play came back: " << last_video_.dump();
}

// Paused within its last half second and resumed, the loop plays round its end: WebKitGTK had
// left such a loop standing at its last frame, saying it played.
TEST_F(Frame, ThePlayLoopPausedNearItsEndPlaysRoundItOnceResumed) {
  start();
  go_to("play");
  ASSERT_TRUE(played_since(0, 0.5).has_value()) << "the loop does not play: " << last_video_.dump();
  // The seek and the page change in one script, so the pause falls where the seek went.
  driver().execute(
      "const v = document.querySelector('video.bgv'); v.currentTime = v.duration - 0.3;"
      "document.getElementById('tab-settings').click();");
  auto paused = Launcher::poll([&]() -> std::optional<Json> {
    Json v = driver().execute(
        "const v = document.querySelector('video.bgv');"
        "return v.paused ? { t: v.currentTime, duration: v.duration } : null;");
    if (v.is_null()) return std::nullopt;
    return v;
  });
  ASSERT_TRUE(paused.has_value()) << "the loop still plays on Settings";
  const double duration = paused->at("duration").get<double>();
  ASSERT_GT(paused->at("t").get<double>(), duration - 0.5) << paused->dump();
  go_to("settings");

  go_to("play");
  // Inside the loop again and playing, so it has come round its end, and not covered by its
  // still picture (which goes at the loop's next time update, a moment after it moves).
  auto round = Launcher::poll([&]() -> std::optional<Json> {
    Json v = driver().execute(
        "const v = document.querySelector('video.bgv');"
        "return { t: v.currentTime, paused: v.paused, still: !!document.querySelector('[data-testid=loop-still]') };");
    last_video_ = v;
    const double t = v.at("t").get<double>();
    if (v.at("paused").get<bool>() || t < 0.3 || t > duration - 0.6 || v.at("still").get<bool>()) {
      return std::nullopt;
    }
    return v;
  });
  ASSERT_TRUE(round.has_value()) << "the loop did not play round its end, its still picture gone: "
                                 << last_video_.dump();
}

// A variable of the environment a machine without working GL starts the launcher in.
struct Environment {
  const char* name;
  const char* value;
  friend void PrintTo(const Environment& e, std::ostream* out) { *out << e.name << '=' << e.value; }
};

struct WithoutCompositing : Frame, testing::WithParamInterface<Environment> {
  void TearDown() override { ::unsetenv(GetParam().name); }
};

TEST_P(WithoutCompositing, AFirstStartOpensPcSetupAndPagesChangeWithoutATransition) {
  ::setenv(GetParam().name, GetParam().value, 1);
  // A fresh data folder: the frame opens PC Setup by itself, the change a transition would make.
  start();
  EXPECT_EQ(driver().execute("return document.querySelector('.win').dataset.page;"), "setup");
  EXPECT_EQ(driver().execute("return typeof document.startViewTransition;"), "undefined");
  go_to("settings");
  go_to("play");
  // Still there a while later, where the transition's timer would have ended the process.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(driver().execute("return document.querySelector('.win').dataset.page;"), "play");
}

INSTANTIATE_TEST_SUITE_P(Environments, WithoutCompositing,
                         testing::Values(Environment{"GDK_GL", "disable"},
                                         Environment{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                                         Environment{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Motion goes off while nobody can see the window (as while the game runs): the loop stands
// still where it is and goes on from there once the window is seen again.
TEST_F(Frame, ThePlayLoopPausesWhileMotionIsOffAndGoesOnFromWhereItWas) {
  start();
  go_to("play");
  ASSERT_TRUE(played_since(0, 0.5).has_value()) << "the loop does not play: " << last_video_.dump();
  const char* seen = R"JS(
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => arguments[0] });
    document.dispatchEvent(new Event('visibilitychange'));
  )JS";
  driver().execute(seen, Json::array({"hidden"}));
  auto paused = Launcher::poll([&]() -> std::optional<Json> {
    Json v = driver().execute(
        "const v = document.querySelector('video.bgv');"
        "return document.documentElement.dataset.motion === 'off' && v.paused ? v.currentTime : null;");
    if (v.is_null()) return std::nullopt;
    return v;
  });
  ASSERT_TRUE(paused.has_value()) << "the loop still plays with motion off";
  driver().execute("return new Promise((r) => setTimeout(r, 600));");
  EXPECT_EQ(driver().execute("return document.querySelector('video.bgv').currentTime;"), *paused);

  driver().execute(seen, Json::array({"visible"}));
  auto again = played_since(paused->get<double>(), 0.3);
  ASSERT_TRUE(again.has_value()) << "the loop did not go on with motion back: " << last_video_.dump();
  EXPECT_LT(*again, 5) << "the loop started over instead of going on";
}

// A page reached through a page change's transition is drawn: its picture comes to differ from
// the one with the panel hidden (WebKitGTK had left such a panel unpainted, showing the scene
// alone). A page whose content is still loading is given time to show it.
TEST_F(Frame, APageReachedThroughATransitionIsDrawn) {
  start();
  ASSERT_EQ(driver().execute("return typeof document.startViewTransition;"), "function");
  auto frames = [&] { driver().execute_async("requestAnimationFrame(() => requestAnimationFrame(arguments[0]));"); };
  for (const char* page : {"settings", "benchmark", "mods", "setup", "settings"}) {
    go_to(page);
    auto drawn = Launcher::poll([&]() -> std::optional<Json> {
      frames();
      const std::string shown = driver().element_screenshot_png(".page > *");
      driver().execute("document.querySelector('.page').style.visibility = 'hidden';");
      frames();
      const std::string bare = driver().element_screenshot_png(".page > *");
      driver().execute("document.querySelector('.page').style.visibility = '';");
      if (shown == bare) return std::nullopt;
      return Json(true);
    }, std::chrono::seconds(15), std::chrono::milliseconds(250));
    EXPECT_TRUE(drawn.has_value()) << "the " << page << " page is not drawn";
  }
}

// A start that fails shows its error with the window's own buttons: the close button ends the
// launcher. The failure is made in the page: bootstrap's answer is replaced and the front end
// started again.
TEST_F(Frame, TheStartErrorViewHasTheLogoAndItsCloseButtonClosesTheWindow) {
  start();
  driver().execute(R"JS(
    const channel = window.webkit.messageHandlers.velmo;
    const real = channel.postMessage.bind(channel);
    channel.postMessage = (m) => JSON.parse(m).name === 'bootstrap'
      ? Promise.resolve(JSON.stringify({ ok: false, error: 'The data folder could not be read' }))
      : real(m);
    const entry = document.querySelector('script[type=module]').src;
    document.getElementById('app').replaceChildren();
    import(entry + '?again');
  )JS");
  auto failed = Launcher::poll([&]() -> std::optional<Json> {
    Json v = driver().execute(
        "const f = document.querySelector('.boot.failed');"
        "return f && f.querySelector('.fail[role=alert]') ? {"
        "  text: f.querySelector('.fail p').textContent,"
        "  logo: !!f.querySelector('img.mark[alt=Velmo]') && f.querySelector('img.mark').naturalWidth > 0,"
        "  drag: f.querySelector('.boot-bar').hasAttribute('data-drag-region'),"
        "  buttons: [...f.querySelectorAll('.wc button')].map((b) => b.getAttribute('aria-label')) } : null;");
    if (v.is_null() || !v.at("logo").get<bool>()) return std::nullopt;
    return v;
  });
  ASSERT_TRUE(failed.has_value()) << "no start error view with the logo";
  EXPECT_EQ(failed->at("text"), "The data folder could not be read");
  EXPECT_TRUE(failed->at("drag").get<bool>());
  EXPECT_EQ(failed->at("buttons"), Json::array({"Minimize", "Maximize", "Close"}));
  keep_screen(driver(), "start-error.png");
  EXPECT_TRUE(launcher_->closes_by("setTimeout(() => document.querySelector('.boot .wc button.x').click(), 50);"))
      << "the window is still open";
}

// Every tab label inside its tab, the strip inside its slot, and the labels at least 11 px high
// on screen; the findings name the offending tabs.
constexpr const char* kTabFindings = R"JS(
  const win = document.querySelector('.win');
  const zoom = parseFloat(win.style.zoom || '1');
  const list = document.querySelector('.tabs');
  const t = getComputedStyle(list).transform;
  const fit = t && t.startsWith('matrix(') ? parseFloat(t.slice(7)) : 1;
  const slot = document.querySelector('.tabs-slot').getBoundingClientRect();
  const strip = list.getBoundingClientRect();
  const out = [];
  if (strip.right > slot.right + 0.5) out.push(`strip ends at ${strip.right} past its slot at ${slot.right}`);
  for (const tab of list.querySelectorAll('[role=tab]')) {
    const lbl = tab.querySelector('.lbl');
    const box = tab.getBoundingClientRect(), text = lbl.getBoundingClientRect();
    if (text.left < box.left - 0.5 || text.right > box.right + 0.5 || lbl.scrollWidth > lbl.clientWidth + 1)
      out.push(`${tab.id}: "${lbl.textContent}" overflows its tab`);
    const px = parseFloat(getComputedStyle(lbl).fontSize) * zoom * fit;
    if (px < 11) out.push(`${tab.id}: text ${px.toFixed(1)} px on screen`);
  }
  return out;
)JS";

const char* const kLanguages[] = {"en", "fr", "de", "es", "pt", "ru"};
const char* const kPages[] = {"play", "benchmark", "setup", "settings", "mods", "console"};

// One language per test, so that each stays well inside its time on a loaded machine.
class FrameInLanguage : public Frame, public testing::WithParamInterface<const char*> {};

TEST_P(FrameInLanguage, TabLabelsFitTheirTabsAtTheSmallestAndTheUsualSize) {
  const std::string lang = GetParam();
  start();
  // The page reads the language from the configuration at start: store it and load again.
  Json config = launcher_->invoke("bootstrap").at("value").at("config");
  config["language"] = lang;
  ASSERT_TRUE(launcher_->invoke("save_config", {{"config", config}}).at("ok").get<bool>());
  // The driver's own refresh answers once the new page has loaded.
  driver().session_call("POST", "/refresh", Json::object());
  std::string last;
  auto ready = Launcher::poll([&]() -> std::optional<Json> {
    // the reloaded page plays its intro again, and takes no page switch until it is over
    Json l;
    try {
      l = driver().execute("return document.querySelector('.win:not(.introing)') ? document.documentElement.lang : null;");
    } catch (const std::exception& e) {
      last = e.what();
      return std::nullopt;
    }
    last = l.dump();
    if (l == lang) return l;
    return std::nullopt;
  });
  ASSERT_TRUE(ready.has_value()) << lang << ": the page answered " << last << "\n" << driver().log_tail();
  for (auto [width, height] : {std::pair{820, 560}, std::pair{1382, 864}}) {
    driver().set_window_rect(width, height);
    auto settled = Launcher::poll([&]() -> std::optional<Json> {
      Json w = driver().execute("return [innerWidth, innerHeight];");
      if (w == Json::array({width, height})) return w;
      return std::nullopt;
    });
    ASSERT_TRUE(settled.has_value()) << width << "x" << height;
    driver().execute_async("requestAnimationFrame(() => requestAnimationFrame(arguments[0]));");
    for (const char* page : kPages) {
      go_to(page);
      EXPECT_EQ(driver().execute(kTabFindings), Json::array())
          << lang << " at " << width << "x" << height << " on " << page;
      if (width == 1382) keep_screen(driver(), fmt::format("{}-{}.png", lang, page));
    }
    if (width == 820) keep_screen(driver(), fmt::format("{}-820x560.png", lang));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, FrameInLanguage, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace velmo::e2e
