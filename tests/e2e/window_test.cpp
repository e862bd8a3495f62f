// The real launcher in a real window: what a player's page meets through window.velmoShell.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

class LauncherWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
    launcher_.emplace(Launcher::start());
  }
  Launcher& launcher() { return *launcher_; }
  WebDriver& driver() { return launcher_->driver(); }

 private:
  std::optional<Launcher> launcher_;
};

// Tests that move the display's pointer; the display is the test's own (use_own_display), so no
// other window can take their presses.
class LauncherPointer : public LauncherWindow {
 protected:
  void SetUp() override {
    LauncherWindow::SetUp();
    if (IsSkipped()) return;
    // A first start opens PC Setup by itself; while its pages cross-fade the document takes
    // every press.
    ASSERT_TRUE(launcher().wait_for_frame()) << "the frame never settled";
  }
};

// Waits until no process has a file below `folder` open.
bool files_released(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const std::string prefix = fs::weakly_canonical(folder).string() + "/";
  auto held = [&] {
    std::error_code ec;
    for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
      std::error_code fd_ec;
      for (fs::directory_iterator fd(proc->path() / "fd", fd_ec); !fd_ec && fd != end; fd.increment(fd_ec)) {
        std::error_code link_ec;
        if (fs::read_symlink(fd->path(), link_ec).string().starts_with(prefix)) return true;
      }
    }
    return false;
  };
  for (int i = 0; i < 200; ++i) {
    if (!held()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::uint32_t png_u32(const std::string& png, size_t at) {
  auto b = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

TEST_F(LauncherWindow, OpensTitledSizedForTheScreenAndCentred) {
  EXPECT_EQ(driver().title(), "Velmo");
  EXPECT_EQ(driver().current_url(), "velmo://app/index.html");
  // 72 % by 80 % of 1920 by 1080, rounded as GTK takes whole pixels.
  Rect r = driver().window_rect();
  EXPECT_EQ(r.width, 1382);
  EXPECT_EQ(r.height, 864);
  EXPECT_EQ(r.x, (1920 - 1382) / 2);
  EXPECT_EQ(r.y, (1080 - 864) / 2);

  std::string png = driver().screenshot_png();
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png_u32(png, 16), 1382u);
  EXPECT_EQ(png_u32(png, 20), 864u);

  // WebKit's own data lives in the data folder's webview folder.
  EXPECT_TRUE(std::filesystem::is_directory(launcher().data_folder() / "webview"));
}

TEST_F(LauncherWindow, CommandsAreAnsweredWithTheirValueOrTheBridgeText) {
  Json hw = launcher().invoke("hardware_info");
  ASSERT_TRUE(hw.at("ok").get<bool>()) << hw.dump();
  const Json& info = hw.at("value");
  for (const char* key : {"gpu", "vendor", "series", "vramBytes", "logicalCores", "os", "driver"}) {
    EXPECT_TRUE(info.contains(key)) << key << " missing from " << info.dump();
  }
  EXPECT_GE(info.at("logicalCores").get<int>(), 1);

  struct Refusal {
    const char* name;
    Json args;
    const char* error;
  };
  const Refusal refusals[] = {
      {"nope", Json::object(), "Command nope not found"},
      {"Hardware_info", Json::object(), "Command Hardware_info not found"},
      {"open_link", Json::object(),
       "invalid args `name` for command `open_link`: command open_link missing required key name"},
  };
  for (const auto& r : refusals) {
    Json answer = launcher().invoke(r.name, r.args);
    EXPECT_EQ(answer, (Json{{"ok", false}, {"error", r.error}})) << r.name;
  }

  // The shell's own window operations answer too.
  Json state = driver().execute_async(
      "const done = arguments[0]; const w = window.velmoShell.window;"
      "Promise.all([w.isMaximized(), w.isMinimized(), w.isFocused(), w.isHidden()]).then(done, (e) => done(String(e)));");
  ASSERT_TRUE(state.is_array()) << state.dump();
  EXPECT_EQ(state[0], false);
  EXPECT_EQ(state[1], false);
  EXPECT_TRUE(state[2].is_boolean());
  EXPECT_EQ(state[3], false);
}

TEST_F(LauncherWindow, AMessageNestedDeeperThanTheReaderAllowsIsAnsweredWithAnError) {
  // Sent as text straight to the channel, as a page could, since building the object in the
  // page would already fail there.
  for (const char* name : {"nope", "save_config"}) {
    Json answer = driver().execute_async(
        "const done = arguments[1];"
        "const deep = '['.repeat(100000) + ']'.repeat(100000);"
        "window.webkit.messageHandlers.velmo.postMessage("
        "  '{\"kind\":\"command\",\"name\":\"' + arguments[0] + '\",\"args\":{\"config\":' + deep + '}}')"
        ".then((reply) => done(JSON.parse(reply)), (e) => done(String(e)));",
        Json::array({name}));
    EXPECT_EQ(answer, (Json{{"ok", false},
                            {"error", "The launcher could not read this request: it is nested "
                                      "more than 128 levels deep"}}))
        << name;
  }
  // The launcher is still there and answers.
  EXPECT_EQ(launcher().invoke("stop_benchmark"), (Json{{"ok", true}, {"value", nullptr}}));
}

TEST_F(LauncherWindow, ResizingTheWindowReachesTheListener) {
  driver().execute(
      "window.__resized = [];"
      "window.__unsubscribe = window.velmoShell.listen('shell:resized', (p) => window.__resized.push(p));");
  driver().set_window_rect(1000, 700);
  auto seen = Launcher::poll([&]() -> std::optional<Json> {
    Json events = driver().execute("return window.__resized;");
    for (const auto& e : events) {
      if (e.value("width", 0) == 1000 && e.value("height", 0) == 700) return e;
    }
    return std::nullopt;
  });
  ASSERT_TRUE(seen.has_value()) << driver().execute("return window.__resized;").dump();
  EXPECT_EQ(seen->at("maximized"), false);
  EXPECT_EQ(seen->at("minimized"), false);

  // Below the minimum the window stops at 820 by 560; the page hears it, then an unsubscribed
  // handler hears nothing more.
  driver().set_window_rect(600, 400);
  auto smallest = Launcher::poll([&]() -> std::optional<Json> {
    Json last = driver().execute("const r = window.__resized; return r[r.length - 1];");
    if (last.value("width", 0) == 820 && last.value("height", 0) == 560) return last;
    return std::nullopt;
  });
  EXPECT_TRUE(smallest.has_value()) << driver().execute("return window.__resized;").dump();
  driver().execute("window.__unsubscribe(); window.__resized = [];");
  driver().set_window_rect(1100, 760);
  // The round trip through the window's thread comes after the resize's own event.
  ASSERT_TRUE(launcher().invoke("hardware_info").at("ok").get<bool>());
  EXPECT_EQ(driver().execute("return window.__resized.length;"), 0);
}

TEST_F(LauncherWindow, NavigationAwayFromTheLauncherIsRefused) {
  Json opened = driver().execute(
      "const w = window.open('https://example.com/'); location.href = 'https://example.com/';"
      "return w === null;");
  EXPECT_EQ(opened, true);
  // A command's round trip passes the window's thread after the navigation was decided.
  ASSERT_TRUE(launcher().invoke("hardware_info").at("ok").get<bool>());
  EXPECT_EQ(driver().current_url(), "velmo://app/index.html");
  EXPECT_EQ(driver().execute("return typeof window.velmoShell;"), "object");
}

TEST_F(LauncherWindow, PagesRunUnderTheirPolicyAndAnyPathFallsBackToThePage) {
  // The bundle is a module script: it runs only when served as JavaScript, from our own origin.
  EXPECT_EQ(driver().execute("return document.getElementById('app').childElementCount > 0;"), true);

  // The policy arrives with the page: no inline script runs, and the page may connect nowhere
  // but the shell's channel and its own origin (which serves the Play loop).
  Json blocked = driver().execute_async(
      "const done = arguments[0]; let refused = '';"
      "document.addEventListener('securitypolicyviolation', (e) => { refused = e.effectiveDirective; });"
      "const s = document.createElement('script'); s.textContent = 'window.__inline = 1;';"
      "document.head.appendChild(s);"
      "fetch('/index.html').then((own) => fetch('http://127.0.0.1:9/').then("
      "  () => done({ inline: window.__inline === 1, own: own.ok, elsewhere: 'fetched' }),"
      "  () => setTimeout(() => done({ inline: window.__inline === 1, own: own.ok, elsewhere: refused }), 100)));");
  EXPECT_EQ(blocked, (Json{{"inline", false}, {"own", true}, {"elsewhere", "connect-src"}}));

  driver().session_call("POST", "/url", {{"url", "velmo://app/settings"}});
  launcher().wait_for_page();
  EXPECT_EQ(driver().current_url(), "velmo://app/settings");
  EXPECT_EQ(driver().title(), "Velmo");
  ASSERT_TRUE(launcher().invoke("hardware_info").at("ok").get<bool>());
}

TEST_F(LauncherPointer, PressesOnTheFramelessBorderNeverReachThePage) {
  driver().execute(
      "window.__downs = [];"
      "document.addEventListener('mousedown', (e) => window.__downs.push([e.clientX, e.clientY]));");
  // Real presses of the X server's pointer: the driver's own synthetic ones go to the page
  // directly and never pass the window's border.
  const Rect r = driver().window_rect();
  auto click = [&](int x, int y) {
    auto done = platform::run_capture("xdotool", {"mousemove", std::to_string(r.x + x),
                                                  std::to_string(r.y + y), "click", "1"});
    ASSERT_TRUE(done.has_value()) << "xdotool is missing (scripts/debian-packages.txt)";
  };
  auto downs = [&](std::chrono::milliseconds within) {
    return Launcher::poll([&]() -> std::optional<Json> {
      Json d = driver().execute("return window.__downs;");
      if (!d.empty()) return d;
      return std::nullopt;
    }, within);
  };
  // Pressed inside until the page has seen a press: a loaded machine may map the window and
  // give it the pointer some time after the page has loaded.
  bool seen = false;
  for (int attempt = 0; attempt < 10 && !seen; ++attempt) {
    click(600, 400);
    seen = downs(std::chrono::seconds(3)).has_value();
  }
  ASSERT_TRUE(seen) << "the page never saw a press inside it";
  driver().execute("window.__downs = [];");
  click(1, 400);    // the west border
  click(700, 862);  // the south border
  click(601, 401);
  // The X server delivers presses in order: a border press that reached the page comes first.
  auto after_borders = downs(std::chrono::seconds(20));
  ASSERT_TRUE(after_borders.has_value()) << "the page never saw the press after the border presses";
  EXPECT_EQ(*after_borders, Json::parse("[[601,401]]"));
  // A press on the border does not move or shrink the window by itself.
  Rect after = driver().window_rect();
  EXPECT_EQ(after.width, r.width);
  EXPECT_EQ(after.height, r.height);
}

TEST_F(LauncherPointer, APressOnTheTitleBarMovesTheWindowWithThePointer) {
  // The status chip is one of the title bar's drag regions with nothing pressable inside.
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    Json ready = driver().execute("return document.querySelector('.win:not(.introing) .chip') !== null;");
    return ready == true ? std::optional<Json>(ready) : std::nullopt;
  }));
  driver().execute(
      "window.__downs = [];"
      "document.addEventListener('mousedown', (e) => window.__downs.push("
      "  e.target.matches('.chip') ? 'chip' : e.target.tagName), true);");
  Json at = driver().execute(
      "for (let y = 12; y < 60; y += 2) for (let x = 200; x < innerWidth - 12; x += 4) {"
      "  const e = document.elementFromPoint(x, y); if (e && e.matches('.chip')) return [x, y]; }"
      "return null;");
  ASSERT_TRUE(at.is_array()) << "no point of the page lands on the status chip";
  auto xdotool = [](const std::vector<std::string>& args) {
    ASSERT_TRUE(platform::run_capture("xdotool", args)) << "xdotool is missing (scripts/debian-packages.txt)";
    // Each step reaches the window and its page before the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  };
  auto seen_downs = [&] {
    return Launcher::poll([&]() -> std::optional<Json> {
      Json d = driver().execute("return window.__downs;");
      if (!d.empty()) return d;
      return std::nullopt;
    });
  };
  Rect before{}, after{};
  for (int attempt = 0; attempt < 10; ++attempt) {
    driver().execute("window.__downs = [];");
    before = driver().window_rect();
    const int x = before.x + at[0].get<int>(), y = before.y + at[1].get<int>();
    xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    xdotool({"mousedown", "1"});
    // While pages cross-fade the document takes every press; then the press is made again.
    auto down = seen_downs();
    ASSERT_TRUE(down.has_value()) << "the page never saw the press";
    if (*down == Json::parse(R"(["HTML"])")) {
      xdotool({"mouseup", "1"});
      continue;
    }
    // The window follows the pointer from the moment the shell has begun the move, which on a
    // loaded machine may come after the pointer has already gone on: it is moved again until
    // the window stands where the pointer took it.
    xdotool({"mousemove", std::to_string(x + 60), std::to_string(y + 30)});
    for (int step = 0; step < 40; ++step) {
      xdotool({"mousemove", std::to_string(x + 119), std::to_string(y + 59)});
      xdotool({"mousemove", std::to_string(x + 120), std::to_string(y + 60)});
      auto moved = Launcher::poll([&]() -> std::optional<Json> {
        Rect now = driver().window_rect();
        if (now.x - before.x == 120 && now.y - before.y == 60) return Json(true);
        return std::nullopt;
      }, std::chrono::milliseconds(500));
      if (moved) break;
    }
    xdotool({"mouseup", "1"});
    after = driver().window_rect();
    break;
  }
  EXPECT_EQ(driver().execute("return window.__downs;"), Json::parse(R"(["chip"])"));
  EXPECT_EQ(after.x - before.x, 120);
  EXPECT_EQ(after.y - before.y, 60);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
}

// X window ids, from xdotool.
std::vector<std::string> x_windows(const std::vector<std::string>& search) {
  std::vector<std::string> args = {"search"};
  args.insert(args.end(), search.begin(), search.end());
  auto out = platform::run_capture("xdotool", args);
  if (!out) throw std::runtime_error("xdotool is missing (scripts/debian-packages.txt)");
  std::vector<std::string> ids;
  std::string id;
  for (char c : *out) {
    if (c == '\n') {
      if (!id.empty()) ids.push_back(id);
      id.clear();
    } else {
      id += c;
    }
  }
  return ids;
}

TEST_F(LauncherPointer, FocusReachesThePageAndTheForegroundCommand) {
  driver().execute(
      "window.__focus = [];"
      "window.velmoShell.listen('shell:focus', (p) => window.__focus.push(p.focused));");
  auto state = [&] {
    Json focused = driver().execute_async(
        "window.velmoShell.window.isFocused().then(arguments[0], (e) => arguments[0](String(e)));");
    return Json{{"focused", focused},
                {"foreground", launcher().invoke("window_is_foreground").at("value")},
                {"last", driver().execute("const f = window.__focus; return f[f.length - 1];")}};
  };
  auto settle = [&](bool focused, bool foreground) {
    auto s = Launcher::poll([&]() -> std::optional<Json> {
      Json now = state();
      if (now["focused"] == focused && now["foreground"] == foreground) return now;
      return std::nullopt;
    });
    return s ? *s : state();
  };
  auto focus = [&](const std::string& id) {
    ASSERT_TRUE(platform::run_capture("xdotool", {"windowfocus", id}));
  };
  const auto main_window = x_windows({"--onlyvisible", "--name", "^Velmo$"});
  ASSERT_EQ(main_window.size(), 1u);
  const auto root = x_windows({"--maxdepth", "0", "--name", ""});
  ASSERT_EQ(root.size(), 1u);

  // Focus on the desktop, and the pointer too: without a window manager the window under the
  // pointer would otherwise keep the keyboard.
  ASSERT_TRUE(platform::run_capture("xdotool", {"mousemove", "2", "2"}));
  focus(root[0]);
  EXPECT_EQ(settle(false, false), (Json{{"focused", false}, {"foreground", false}, {"last", false}}));
  focus(main_window[0]);
  EXPECT_EQ(settle(true, true), (Json{{"focused", true}, {"foreground", true}, {"last", true}}));

  // A box of ours in front: the window has lost the focus, yet the launcher is in front.
  driver().execute("alert('Saved');");
  std::vector<std::string> box;
  ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
    for (const auto& id : x_windows({"--onlyvisible", "--name", "^Velmo$"})) {
      if (id != main_window[0]) box = {id};
    }
    return box.empty() ? std::nullopt : std::optional<Json>(true);
  }));
  focus(box[0]);
  EXPECT_EQ(settle(false, true), (Json{{"focused", false}, {"foreground", true}, {"last", false}}));
  platform::run_capture("xdotool", {"key", "Return"});
}

TEST_F(LauncherPointer, MessageBoxesAndPickersAnswerThePage) {
  const Rect r = driver().window_rect();
  // Keys go where the pointer is: the boxes open centred on the window.
  ASSERT_TRUE(platform::run_capture("xdotool", {"mousemove", std::to_string(r.x + r.width / 2),
                                                std::to_string(r.y + r.height / 2)}));
  auto windows_shown = [] {
    auto found = platform::run_capture("xdotool", {"search", "--onlyvisible", "--name", "."});
    return found ? std::count(found->begin(), found->end(), '\n') : 0;
  };
  auto box_shown = [&](bool shown) {
    return Launcher::poll([&]() -> std::optional<Json> {
      if ((windows_shown() >= 2) == shown) return Json(true);
      return std::nullopt;
    }).has_value();
  };
  auto ask = [&](const std::string& call, const char* key) -> Json {
    driver().execute("window.__answer = undefined;"
                     "Promise.resolve(" + call + ").then((v) => { window.__answer = { v }; },"
                     "  (e) => { window.__answer = { e: String(e) }; });");
    if (!box_shown(true)) return Json("no box appeared");
    platform::run_capture("xdotool", {"key", key});
    auto answer = Launcher::poll([&]() -> std::optional<Json> {
      Json a = driver().execute("return window.__answer === undefined ? null : window.__answer;");
      if (a.is_null()) return std::nullopt;
      return a;
    });
    if (!box_shown(false)) return Json("the box stayed");
    return answer ? *answer : Json("no answer");
  };

  // alert() returns at once; the box stays until the player closes it.
  EXPECT_EQ(driver().execute("return alert('Saved') === undefined;"), true);
  ASSERT_TRUE(box_shown(true));
  platform::run_capture("xdotool", {"key", "Return"});
  ASSERT_TRUE(box_shown(false));

  EXPECT_EQ(ask("confirm('Delete the cache?')", "Return"), (Json{{"v", true}}));
  EXPECT_EQ(ask("window.velmoShell.confirm('Delete the cache?')", "Escape"), (Json{{"v", false}}));
  EXPECT_EQ(ask("window.velmoShell.dialog.open({ directory: true, title: 'Game folder' })", "Escape"),
            (Json{{"v", nullptr}}));
  // A default folder or file is looked up off the window's thread; the picker then opens on it.
  EXPECT_EQ(ask("window.velmoShell.dialog.open({ directory: true, defaultPath: '/tmp' })", "Escape"),
            (Json{{"v", nullptr}}));
  EXPECT_EQ(ask("window.velmoShell.dialog.open({ defaultPath: '/etc/passwd' })", "Escape"),
            (Json{{"v", nullptr}}));
  EXPECT_EQ(ask("window.velmoShell.dialog.open({ multiple: true, filters: "
                "[{ name: 'Libraries', extensions: ['dll'] }] })", "Escape"),
            (Json{{"v", nullptr}}));

  // Options the picker cannot read are refused before any picker opens.
  Json bad = driver().execute_async(
      "window.velmoShell.dialog.open({ filters: 'dll' }).then(() => arguments[0]('opened'),"
      "  (e) => arguments[0](typeof e === 'string' ? e : 'not a text'));");
  EXPECT_TRUE(bad.get<std::string>().starts_with("Invalid dialog options: ")) << bad.dump();
}

TEST_F(LauncherWindow, ClosingFromThePageKeepsWhatThePageStored) {
  const auto home = launcher().home();
  // A key of the test's own: the page writes its language key at every start.
  driver().execute("localStorage.setItem('velmo.kept-by-the-test', 'fr');");
  // A player closes a while after the page stored, not within the same instant.
  driver().execute_async("setTimeout(arguments[0], 500);");
  // The window closes and the launcher ends by itself; the session goes with it.
  ASSERT_TRUE(launcher().closes_by("window.velmoShell.window.close();")) << "the window did not close";
  // The engine's storage process writes what the page stored after the window has gone; a
  // launcher started before it lets go of the files would read the older copy.
  ASSERT_TRUE(files_released(home)) << "a process still holds files below " << home;

  Launcher again = Launcher::start_in(home);
  EXPECT_EQ(again.driver().execute("return localStorage.getItem('velmo.kept-by-the-test');"), "fr");
}

}  // namespace
}  // namespace velmo::e2e
