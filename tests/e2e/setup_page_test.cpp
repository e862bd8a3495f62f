// PC Setup in the real window with the real back end: a pagefile turned off in the registry
// stand-in shows its fix; the approval (a fake pkexec) decides whether the row reads OK after
// the re-run. One screenshot of the page per language is kept under the build folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/process.hpp"
#include "support/configured_home.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPagefileKey = R"(HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management)";

class SetupPage : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }

  // A launcher past the first-run form, its stand-in registry holding an empty pagefile list
  // (or, without `pagefile`, nothing: a Linux machine as it is), and pkexec played by the fake
  // with the given answer.
  void start(const std::string& language, const std::string& pkexec_answer, bool pagefile = true) {
    lay_out_configured_home(home_.path(), {{"language", language}});
    const fs::path data = home_.path() / "config" / "app.velmo.launcher";
    if (pagefile) std::ofstream(data / "registry-standin.txt") << kPagefileKey << "\tPagingFiles\tREG_MULTI_SZ\t\\0\n";

    test::install_fake("fake_pkexec", bin_.path(), "pkexec");
    std::ofstream(bin_ / "fake-pkexec.json") << Json{{"answer", pkexec_answer}}.dump();
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin_.path().string() + ":" + old_path).c_str(), 1);
    ::setenv("TAVERIN_SKIP_FILE_CHECK", "1", 1);
    launcher_.emplace(Launcher::start_in(home_.path()));
    ::unsetenv("TAVERIN_SKIP_FILE_CHECK");
    ::setenv("PATH", old_path.c_str(), 1);
    // The first start opens PC Setup by itself once the intro is over.
    auto shown = Launcher::poll([&]() -> std::optional<Json> {
      Json page = driver().execute(
          "const w = document.querySelector('.win');"
          "return w && !w.classList.contains('introing') && !document.documentElement.hasAttribute('data-vt')"
          "  && localStorage.getItem('velmo.setupSeen') === '1' ? w.dataset.page : null;");
      if (page.is_null()) return std::nullopt;
      return page;
    });
    ASSERT_TRUE(shown) << "the frame never appeared";
    if (*shown != "setup") driver().execute("document.getElementById('tab-setup').click();");
  }

  WebDriver& driver() { return launcher_->driver(); }

  // The pagefile row's tone and texts once it shows and no fix or check is running.
  std::optional<Json> pagefile_row(const std::string& tone) {
    return Launcher::poll([&]() -> std::optional<Json> {
      Json row = driver().execute(
          "const r = document.querySelector('[data-check=pagefile]');"
          "const busy = document.querySelector('[data-testid=setup-checks]')?.getAttribute('aria-busy') === 'true';"
          "if (!r || busy) return null;"
          "return { tone: [...r.classList].find((c) => ['ok','warn','bad','rec','busy','na'].includes(c)),"
          "  detail: r.querySelector('.detail').textContent, button: r.querySelector('.end button')?.textContent.trim() ?? null,"
          "  result: r.querySelector('[data-testid=check-result]')?.textContent ?? null,"
          "  failed: !!r.querySelector('.result.failed') };");
      if (row.is_null() || row.at("tone") != tone) return std::nullopt;
      return row;
    });
  }

  void press_fix() {
    driver().execute("document.querySelector('[data-check=pagefile] .end button').click();");
  }

  void screenshot(const std::string& name) {
    // Once the rows and the heading have come in.
    Launcher::poll([&]() -> std::optional<Json> {
      Json done = driver().execute(
          "return document.querySelector('.setup').getAnimations({ subtree: true })"
          "  .every((a) => a.playState !== 'running' && a.playState !== 'pending') ? true : null;");
      if (done.is_null()) return std::nullopt;
      return done;
    });
    fs::path out = fs::path(VELMO_LAUNCHER_BINARY).parent_path() / "screenshots" / ("setup-" + name + ".png");
    fs::create_directories(out.parent_path());
    std::ofstream(out, std::ios::binary) << driver().screenshot_png();
  }

  test::TempDir home_, bin_;
  std::optional<Launcher> launcher_;
};

TEST_F(SetupPage, AnApprovedPagefileFixShowsItsTextAndTheRowReadsOkAfterTheRerun) {
  ASSERT_NO_FATAL_FAILURE(start("en", "approve"));
  auto off = pagefile_row("bad");
  ASSERT_TRUE(off) << "the pagefile row never showed as turned off";
  // The size wanted follows this machine's memory.
  EXPECT_TRUE(off->at("detail").get<std::string>().starts_with("Off · expected: System managed or ")) << off->at("detail");
  EXPECT_EQ(off->at("button"), "Set to System managed");
  screenshot("en");
  press_fix();
  auto fixed = pagefile_row("ok");
  ASSERT_TRUE(fixed) << "the row never read OK after the fix";
  EXPECT_EQ(fixed->at("result"), "Pagefile set to System Managed. Restart Windows to apply it.");
  EXPECT_EQ(fixed->at("failed"), false);
  EXPECT_TRUE(fs::exists(bin_ / "fake-pkexec-calls.jsonl"));
}

TEST_F(SetupPage, ADeclinedApprovalShowsTheFailureAndTheRowStays) {
  ASSERT_NO_FATAL_FAILURE(start("ru", "dismiss"));
  auto off = pagefile_row("bad");
  ASSERT_TRUE(off);
  screenshot("ru");
  press_fix();
  auto still = Launcher::poll([&]() -> std::optional<Json> {
    auto row = pagefile_row("bad");
    if (!row || row->at("result").is_null()) return std::nullopt;
    return row;
  });
  ASSERT_TRUE(still) << "no failure text showed";
  EXPECT_EQ(still->at("failed"), true);
  EXPECT_EQ(still->at("result"), "Изменение не внесено (разрешение администратора отклонено или не получено).");
}

// What the system clipboard holds, read as another program would.
std::optional<std::string> system_clipboard() {
  return platform::run_capture("xclip", {"-o", "-selection", "clipboard"});
}

// The controls of the page that a shown notice lies over: none may be.
constexpr const char* kCoveredControls =
    "const boxes = [...document.querySelectorAll('[data-testid=notice-host] .notice')].map((n) => n.getBoundingClientRect());"
    "const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;"
    "return [...document.querySelectorAll('.setup button, .setup input, .setup [role=switch], .setup a')]"
    "  .filter((c) => { const r = c.getBoundingClientRect(); return r.width > 0 && boxes.some((b) => meets(b, r)); })"
    "  .map((c) => c.textContent.trim() || c.getAttribute('aria-label'));";

TEST_F(SetupPage, CopyMyPcInfoPutsTheSummaryOnTheSystemClipboardAndItsNoticeCoversNoControl) {
  ASSERT_NO_FATAL_FAILURE(start("de", "approve"));
  ASSERT_TRUE(pagefile_row("bad"));
  // The page's own click, as the player's: the back end answers after the click has been handled.
  ASSERT_NE(driver().execute("return document.querySelector('[data-testid=help-panel] .help > button').textContent;")
                .get<std::string>()
                .find("PC-Infos"),
            std::string::npos);
  ASSERT_TRUE(driver().press("[data-testid=help-panel] .help > button"));
  auto notice = Launcher::poll([&]() -> std::optional<Json> {
    Json n = driver().execute(
        "const n = document.querySelector('[data-testid=notice-host] .notice');"
        "return n ? { tone: n.className, text: n.textContent } : null;");
    if (n.is_null()) return std::nullopt;
    return n;
  });
  ASSERT_TRUE(notice) << "no notice after the copy";
  EXPECT_NE(notice->at("tone").get<std::string>().find("info"), std::string::npos) << notice->dump();
  EXPECT_NE(notice->at("text").get<std::string>().find("Zwischenablage"), std::string::npos) << notice->dump();
  auto copied = Launcher::poll([&]() -> std::optional<Json> {
    auto text = system_clipboard();
    if (!text || !text->starts_with("Velmo launcher info")) return std::nullopt;
    return Json(*text);
  });
  ASSERT_TRUE(copied) << "the clipboard holds: " << system_clipboard().value_or("(nothing)");
  EXPECT_NE(copied->get<std::string>().find("Launcher: "), std::string::npos);

  // The notice stands where it covers none of the page's controls.
  auto settled = Launcher::poll([&]() -> std::optional<Json> {
    Json covered = driver().execute(kCoveredControls);
    if (covered != Json::array()) return std::nullopt;
    return covered;
  });
  EXPECT_TRUE(settled) << driver().execute(kCoveredControls).dump();
  const fs::path pictures = fs::path(VELMO_BUILD_DIR) / "test-artefacts" / "setup";
  fs::create_directories(pictures);
  EXPECT_TRUE(keep_display_picture(driver(), pictures / "de-notice.png"));
}

TEST_F(SetupPage, TheHeadCountsWhatTheRowsShowAndWindowsSettingsDoNotApplyHere) {
  ASSERT_NO_FATAL_FAILURE(start("ru", "approve", /*pagefile=*/false));
  auto na = pagefile_row("na");
  ASSERT_TRUE(na) << "the pagefile row never read as not applying";
  EXPECT_EQ(na->at("detail"), "Настройка Windows: в этой системе не применяется.");
  EXPECT_TRUE(na->at("button").is_null());
  Json head = driver().execute(
      "const rows = [...document.querySelectorAll('.setup .chk')];"
      "const tone = (t) => rows.filter((r) => r.classList.contains(t)).length;"
      "return { summary: document.querySelector('[data-testid=setup-summary]').textContent,"
      "  ok: tone('ok'), counted: rows.length - tone('na'), problems: tone('warn') + tone('bad'),"
      "  buttons: [...document.querySelectorAll('.setup > .head .acts button')].map((b) => b.textContent.trim()),"
      "  help: [...document.querySelectorAll('[data-testid=help-panel] button')].map((b) => b.textContent.trim()) };");
  const std::string summary = head.at("summary");
  if (head.at("ok") == head.at("counted")) {
    EXPECT_NE(summary.find(fmt::format("Всё в порядке: {}", head.at("counted").get<int>())), std::string::npos) << summary;
  } else {
    EXPECT_NE(summary.find(fmt::format("В порядке: {} из {}", head.at("ok").get<int>(), head.at("counted").get<int>())),
              std::string::npos) << summary;
  }
  // No fix-all button that can only read "Nothing to fix"; no community button this build cannot open.
  if (head.at("problems") == 0) EXPECT_EQ(head.at("buttons"), Json::array({"Проверить снова"})) << head.dump();
  for (const auto& label : head.at("help")) EXPECT_EQ(label.get<std::string>().find("Discord"), std::string::npos);

  // Check again shows that it runs, then when it ran.
  driver().execute("document.querySelector('.setup > .head .acts button').click();");
  auto running = Launcher::poll([&]() -> std::optional<Json> {
    Json r = driver().execute("return document.querySelector('[data-testid=setup-checking]') ? true : null;");
    if (r.is_null()) return std::nullopt;
    return r;
  }, std::chrono::seconds(5), std::chrono::milliseconds(10));
  EXPECT_TRUE(running) << "no sign of the check running";
  auto ran = Launcher::poll([&]() -> std::optional<Json> {
    Json r = driver().execute(
        "const e = document.querySelector('[data-testid=setup-checked-at]'); return e ? e.textContent : null;");
    if (r.is_null()) return std::nullopt;
    return r;
  });
  ASSERT_TRUE(ran) << "the finished check never said when it ran";
  EXPECT_NE(ran->get<std::string>().find("проверено в "), std::string::npos) << *ran;
  screenshot("ru-not-applying");
}

TEST_F(SetupPage, TheGermanPageFits) {
  ASSERT_NO_FATAL_FAILURE(start("de", "approve"));
  ASSERT_TRUE(pagefile_row("bad"));
  Json overflow = driver().execute(
      "return [...document.querySelectorAll('.setup button')].filter((b) => b.scrollWidth > b.clientWidth + 1)"
      "  .map((b) => b.textContent.trim());");
  EXPECT_EQ(overflow, Json::array());
  screenshot("de");
}

}  // namespace
}  // namespace velmo::e2e
