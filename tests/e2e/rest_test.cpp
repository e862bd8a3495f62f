// The launcher at rest beside the game, in the real window: every looping animation and the play
// loop stand still while the window is minimised or covered and while the game runs, and go on
// from where they stood after; page changes start no document view transition.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

// Last: its macros (None, Status, True, …) would rewrite the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

// The X server's side of the launcher's window, as a window manager would act on it: each test
// has an X server of its own with no window manager, so the launcher's window is the one titled
// "Velmo" there.
class XWindow {
 public:
  XWindow() : display_(XOpenDisplay(nullptr)) {}
  ~XWindow() {
    if (cover_ != 0) XDestroyWindow(display_, cover_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

  bool found() {
    if (display_ == nullptr) return false;
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, root, &root, &parent, &children, &count) == 0) return false;
    for (unsigned i = 0; i < count && launcher_ == 0; ++i) {
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
        if (std::string(name) == "Velmo") launcher_ = children[i];
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
    return launcher_ != 0;
  }

  // Unmapped by someone else, as a window manager minimises: GTK takes it as iconified.
  void minimise() { act([&] { XUnmapWindow(display_, launcher_); }); }
  void restore() { act([&] { XMapWindow(display_, launcher_); }); }

  // Another window over the whole screen.
  void cover() {
    act([&] {
      XSetWindowAttributes a{};
      a.override_redirect = True;
      a.background_pixel = BlackPixel(display_, DefaultScreen(display_));
      cover_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0,
                             DisplayWidth(display_, DefaultScreen(display_)),
                             DisplayHeight(display_, DefaultScreen(display_)), 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
      XMapRaised(display_, cover_);
    });
  }
  void uncover() {
    act([&] {
      XDestroyWindow(display_, cover_);
      cover_ = 0;
    });
  }

 private:
  template <typename F>
  void act(F f) {
    f();
    XSync(display_, False);
  }

  Display* display_;
  Window launcher_ = 0;
  Window cover_ = 0;
};

// The page's loops: how many animations repeat forever, how many of them run, where the first
// stands, and the play loop's state.
constexpr const char* kLoops = R"JS(
  const loops = document.getAnimations().filter((a) => a.effect && a.effect.getComputedTiming().iterations === Infinity);
  const v = document.querySelector('video.bgv');
  return { loops: loops.length, running: loops.filter((a) => a.playState === 'running').length,
    at: loops.length ? Number(loops[0].currentTime) : 0, paused: v.paused, t: v.currentTime,
    duration: Number.isFinite(v.duration) ? v.duration : 0 };
)JS";

class AtRest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }

  void start(const Json& extra = Json::object()) {
    launcher_.emplace(Launcher::start_set_up(home_.path(), extra));
    ASSERT_TRUE(launcher_->wait_for_frame()) << "the frame never appeared";
    go_to("play");
  }

  WebDriver& driver() { return launcher_->driver(); }

  void go_to(const std::string& page) {
    if (driver().execute("return document.querySelector('.win').dataset.page;") == page) return;
    driver().execute("document.getElementById('tab-' + arguments[0]).click();", Json::array({page}));
    ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
      Json p = driver().execute(
          "return document.documentElement.hasAttribute('data-vt') ? null"
          " : document.querySelector('.win').dataset.page;");
      if (p == page) return p;
      return std::nullopt;
    }).has_value()) << "the page never became " << page;
  }

  // Waits until the loops are in the state `want` tells, and answers their reading.
  std::optional<Json> loops_until(const std::function<bool(const Json&)>& want) {
    return Launcher::poll([&]() -> std::optional<Json> {
      Json r = driver().execute(kLoops);
      last_ = r;
      if (want(r)) return r;
      return std::nullopt;
    });
  }

  // On Play at rest: several loops, all running, and the play loop playing on.
  std::optional<Json> moving() {
    auto first = loops_until([](const Json& r) {
      return r.at("loops").get<int>() > 0 && r.at("running") == r.at("loops") && !r.at("paused").get<bool>();
    });
    if (!first) return std::nullopt;
    const double from = first->at("t").get<double>();
    return loops_until([&](const Json& r) {
      return r.at("running") == r.at("loops") && !r.at("paused").get<bool>() &&
             std::abs(r.at("t").get<double>() - from) > 0.2;
    });
  }

  // Everything stands: no loop runs (none was removed) and the play loop is paused, and a while
  // later neither has moved.
  std::optional<Json> standing(int loops) {
    auto still = loops_until([&](const Json& r) {
      return r.at("loops").get<int>() == loops && r.at("running") == 0 && r.at("paused").get<bool>();
    });
    if (!still) return std::nullopt;
    driver().execute_async("setTimeout(arguments[0], 600);");
    Json later = driver().execute(kLoops);
    EXPECT_EQ(later.at("at"), still->at("at")) << "a loop went on while it should stand";
    // A paused decoder may still settle its position by a frame.
    EXPECT_NEAR(later.at("t").get<double>(), still->at("t").get<double>(), 0.05)
        << "the play loop went on while it should stand";
    return still;
  }

  // Going on again from where they stood: the play loop not started over.
  void goes_on_from(const Json& stood) {
    auto again = loops_until([&](const Json& r) {
      return r.at("running") == r.at("loops") && !r.at("paused").get<bool>() &&
             r.at("t").get<double>() != stood.at("t").get<double>();
    });
    ASSERT_TRUE(again.has_value()) << "the loops did not go on: " << last_.dump();
    const double duration = again->at("duration").get<double>();
    // Round the loop's end either way: a resumed decoder may land a little before the frame it
    // stood at.
    const double since = std::fmod(again->at("t").get<double>() - stood.at("t").get<double>() + duration, duration);
    EXPECT_LT(std::min(since, duration - since), 5)
        << "the play loop started over instead of going on: " << again->dump() << " stood " << stood.dump();
  }

  // Play as it looks with its glows and light, kept under the build folder for a person to see.
  void keep_play(const std::string& name) {
    auto dir = fs::path(VELMO_BUILD_DIR) / "test-artefacts" / "rest";
    fs::create_directories(dir);
    EXPECT_TRUE(keep_display_picture(driver(), dir / name)) << "no screenshot " << name;
  }

  test::TempDir home_;
  std::optional<Launcher> launcher_;
  Json last_;
};

TEST_F(AtRest, LoopsAndThePlayLoopStandWhileTheWindowIsMinimisedOrCoveredAndGoOnAfter) {
  start();
  auto before = moving();
  ASSERT_TRUE(before.has_value()) << "Play does not move at rest: " << last_.dump();
  const int loops = before->at("loops").get<int>();
  // The logo's three glow layers and PLAY's running light at least.
  EXPECT_GE(loops, 4) << before->dump();
  keep_play("play-en.png");
  // The glows are pictures blurred once, not layers blurred on every frame.
  EXPECT_EQ(driver().execute(R"JS(
    return [...document.querySelectorAll('.mfx .gw > canvas')].filter((c) => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 0) return true;
      return false;
    }).length;)JS"), 3);
  EXPECT_EQ(driver().execute("return [...document.querySelectorAll('.mfx .gw')].filter((g) => getComputedStyle(g).filter !== 'none').length;"), 0);


  XWindow x;
  ASSERT_TRUE(x.found()) << "the launcher's window is not on the X server";
  x.minimise();
  auto stood = standing(loops);
  ASSERT_TRUE(stood.has_value()) << "the loops still run while minimised: " << last_.dump();
  x.restore();
  goes_on_from(*stood);

  x.cover();
  stood = standing(loops);
  ASSERT_TRUE(stood.has_value()) << "the loops still run while covered: " << last_.dump();
  x.uncover();
  goes_on_from(*stood);
}

TEST_F(AtRest, LoopsAndThePlayLoopStandWhileTheGameRunsAndGoOnAfter) {
  const fs::path core = home_.path() / "core";
  start({{"language", "de"}});
  std::ofstream(core / "fake-core.json")
      << Json{{"calls", Json::array({Json{{"when", Json::array({"run"})},
                                          {"steps", Json::array({Json{{"out", "58.3 fps, 17.1 ms/frame"}},
                                                                 Json{{"waitFile", "quit"}}})}}})}}
             .dump();
  auto before = moving();
  ASSERT_TRUE(before.has_value()) << "Play does not move at rest: " << last_.dump();
  const int loops = before->at("loops").get<int>();
  keep_play("play-de.png");

  driver().execute("document.querySelector('[data-testid=play-button]').click();");
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    Json s = driver().execute("return document.querySelector('[data-testid=play-button]').dataset.screen;");
    if (s == "starting" || s == "playing") return s;
    return std::nullopt;
  }).has_value()) << "the game never started: "
                   << driver().execute("return document.querySelector('[data-testid=play-button]').dataset.screen;")
                   << driver().execute("return [...document.querySelectorAll('.notice')].map((n) => n.textContent);");
  // PLAY's own light is gone while the game runs; what loops stays stands.
  auto stood = loops_until([](const Json& r) { return r.at("running") == 0 && r.at("paused").get<bool>(); });
  ASSERT_TRUE(stood.has_value()) << "the loops still run while the game runs: " << last_.dump();
  driver().execute_async("setTimeout(arguments[0], 600);");
  EXPECT_NEAR(driver().execute(kLoops).at("t").get<double>(), stood->at("t").get<double>(), 0.05)
      << "the play loop went on during the game";

  std::ofstream(core / "quit") << "";
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    Json s = driver().execute("return document.querySelector('[data-testid=play-button]').dataset.screen;");
    if (s != "starting" && s != "playing" && s != "stopping") return s;
    return std::nullopt;
  }).has_value()) << "the game never ended";
  goes_on_from(*stood);
  EXPECT_EQ(driver().execute(kLoops).at("loops"), loops);
}

// Twenty page changes with motion on: no document view transition is started (WebKitGTK keeps
// their snapshots), the title bar stays drawn throughout, and one page is left in the panel.
TEST_F(AtRest, PageChangesStartNoViewTransitionAndKeepTheTitleBar) {
  start();
  ASSERT_EQ(driver().execute("return document.documentElement.dataset.motion;"), "on");
  driver().execute(R"JS(
    window.__started = 0;
    window.__barGone = 0;
    const start = document.startViewTransition;
    if (start) document.startViewTransition = function (...a) { window.__started++; return start.apply(this, a); };
    const top = document.querySelector('.top');
    const look = () => {
      const s = getComputedStyle(top);
      if (s.visibility !== 'visible' || Number(s.opacity) < 1 || top.getBoundingClientRect().height === 0) window.__barGone++;
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  )JS");
  const char* pages[] = {"settings", "benchmark", "mods", "setup", "console", "play"};
  for (int i = 0; i < 20; ++i) go_to(pages[i % 6]);
  EXPECT_EQ(driver().execute("return window.__started;"), 0);
  EXPECT_EQ(driver().execute("return window.__barGone;"), 0);
  EXPECT_EQ(driver().execute("return document.querySelectorAll('.page > .pg').length;"), 1);
  EXPECT_EQ(driver().execute("return document.querySelectorAll('.scene .still').length;"), 1);
}

}  // namespace
}  // namespace velmo::e2e
