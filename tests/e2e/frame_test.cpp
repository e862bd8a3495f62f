// The frame as a player meets it in the real window: the moving backdrop, tab labels that fit in
// every language, one screenshot per page and language kept under the build folder, and a
// window that works without GL or compositing.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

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

  // The loop's time once it has moved past `after` while playing, or nothing.
  std::optional<double> playing_past(double after) {
    auto moved = Launcher::poll([&]() -> std::optional<Json> {
      Json v = driver().execute(
          "const v = document.querySelector('video.bgv');"
          "return { t: v.currentTime, paused: v.paused, error: v.error ? v.error.code : 0,"
          "  src: v.currentSrc };");
      last_video_ = v;
      if (v.at("error") != 0) return v;
      if (!v.at("paused").get<bool>() && v.at("t").get<double>() > after) return v;
      return std::nullopt;
    });
    if (!moved || moved->at("error") != 0) return std::nullopt;
    return moved->at("t").get<double>();
  }

  test::TempDir home_;
  std::optional<Launcher> launcher_;
  Json last_video_;
};

TEST_F(Frame, ThePlayLoopPlaysPausesAwayFromPlayAndGoesOnFromWhereItWas) {
  start();
  // A first start opens PC Setup by itself.
  go_to("play");
  auto first = playing_past(0.5);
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
  auto again = playing_past(paused->get<double>() + 0.3);
  ASSERT_TRUE(again.has_value()) << "the loop did not go on after Play came back: " << last_video_.dump();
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

}  // namespace
}  // namespace velmo::e2e
