// The Benchmark page in the real window over the real back end: the run folders laid out in the
// data folder show in the history, two of them compare, and the report image that WebKit draws
// decodes to 2880 by 1620. Screenshots of the page in English and Russian are kept under the
// build folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/configured_home.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

// Builds the velmo.json of one run. Runs with the same batch form one series, and variant 0 is its
// baseline. A failed run carries a message, any other a JSON null, so the key is present either
// way.
Json record(const std::string& batch, int variant, std::uint64_t started, const std::string& status,
            const std::string& mode) {
  return {{"batch", batch},
          {"variant", variant},
          {"repeat", 1},
          {"warmup", false},
          {"warmed", false},
          {"started", started},
          {"duration", 187},
          {"track", "nevrel-reference"},
          {"note", ""},
          {"status", status},
          {"message", status == "failed" ? Json("Nevrel produced no report. See the run's runner-errors.log.")
                                         : Json(nullptr)},
          {"settings",
           {{"profile", "series-x"}, {"resolution", "2560x1440"}, {"upscaler", "dlss"}, {"upscaler_mode", mode}}},
          {"velmo", "2.1.4"},
          {"nevrel", "0.7.2"},
          {"adapter", "NVIDIA GeForce RTX 4070 (vendor 0x10de, device 0x2786)"}};
}

// Builds the measured result of a complete run. The single pass repeats the summary's numbers, so
// both places agree.
Json report(double fps, double p95, double p99) {
  return {{"status", "complete"},
          {"track", {{"sha256", "9f2c"}}},
          {"summary", {{"fps_mean", fps}, {"frametime_p95_ms", p95}, {"frametime_p99_ms", p99}}},
          {"passes", Json::array({{{"name", "causeway"},
                                   {"summary", {{"fps_mean", fps}, {"frametime_p95_ms", p95},
                                                {"frametime_p99_ms", p99}}}}})}};
}

class BenchmarkPage : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no window is started without a
    // display.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }

  // Lays out the home folder, starts the launcher in it and returns once the history shows rows.
  // The files must be there before the start. It returns void because the ASSERT macros leave a
  // function with a plain return.
  void start(const std::string& language) {
    lay_out_configured_home(home_.path(), {{"language", language}});
    // The launcher's data folder, which holds the run folders.
    const std::string runs = "config/app.velmo.launcher/benchmarks/";
    // A run without a report gets no out/run.json, as with the failed run below.
    auto put = [&](const std::string& id, const Json& meta, const std::optional<Json>& rep) {
      home_.write(runs + id + "/velmo.json", meta.dump(2) + "\n");
      if (rep) home_.write(runs + id + "/out/run.json", rep->dump());
    };
    // The two complete runs share a batch and start 300 seconds apart; the failed one belongs to
    // another batch and is about a day older. The order and grouping that the tests expect follow
    // from these values.
    put("run-base01", record(".tmpseries", 0, 1767229200, "complete", "quality"), report(92.4, 14.2, 18.9));
    put("run-vari01", record(".tmpseries", 1, 1767229500, "complete", "performance"), report(118.6, 10.1, 12.7));
    put("run-fail01", record(".tmpolder", 0, 1767142500, "failed", "quality"), std::nullopt);
    ::setenv("TAVERIN_SKIP_FILE_CHECK", "1", 1);
    // The variable is set just around this call, so the launched process inherits it and the test
    // process does not keep it.
    launcher_.emplace(Launcher::start_in(home_.path()));
    ::unsetenv("TAVERIN_SKIP_FILE_CHECK");
    ASSERT_TRUE(launcher_->wait_for_frame()) << "the frame never settled";
    driver().execute("document.getElementById('tab-benchmark').click();");
    // The page counts as settled when the tab is active, no view transition is marked and no
    // animation runs. A row count of 0 is turned into null, so polling goes on until the history
    // has rows.
    auto rows = poll_script(
        "const settled = document.querySelector('.win').dataset.page === 'benchmark'"
        "  && !document.documentElement.hasAttribute('data-vt') && document.getAnimations().length === 0;"
        "return settled ? (document.querySelectorAll('tr[data-run]').length || null) : null;");
    ASSERT_TRUE(rows.has_value()) << "the history never showed";
  }

  // The script's first answer that is not null.
  std::optional<Json> poll_script(const std::string& script) {
    // Null means "not yet" and is asked again, so a script must not use it as a real answer. If
    // polling gives up, the caller gets an empty optional.
    return Launcher::poll([&]() -> std::optional<Json> {
      Json answer = driver().execute(script);
      if (answer.is_null()) return std::nullopt;
      return answer;
    });
  }

  Json run_ids() {
    return driver().execute("return [...document.querySelectorAll('tr[data-run]')].map((r) => r.dataset.run);");
  }

  void keep_screenshot(const std::string& name) {
    fs::path dir = fs::path(VELMO_SOURCE_DIR) / "build" / "screenshots";
    fs::create_directories(dir);
    // A few frames, so the screenshot holds what the page now shows.
    driver().execute_async(
        "const done = arguments[arguments.length - 1]; let n = 0;"
        "const step = () => (++n < 30 ? requestAnimationFrame(step) : done(true)); requestAnimationFrame(step);");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(dir / name, std::ios::binary) << driver().screenshot_png();
  }

  // Valid only after start() has filled launcher_.
  WebDriver& driver() { return launcher_->driver(); }

  // Declared before launcher_ and so destroyed after it: the launcher is gone before its home
  // folder is removed.
  test::TempDir home_;
  std::optional<Launcher> launcher_;
};

TEST_F(BenchmarkPage, ShowsTheRunFoldersAndDrawsAReportImageOf2880By1620) {
  start("en");
  // Newest first by start time, not in the order the folders were written.
  EXPECT_EQ(run_ids(), Json::array({"run-vari01", "run-base01", "run-fail01"}));
  EXPECT_EQ(driver().execute("return [...document.querySelectorAll('tr[data-run] .stt')].map((c) => c.textContent);"),
            Json::array({"Complete", "Complete", "Failed"}));
  // The latest series has two rows, since the failed run belongs to the older batch.
  EXPECT_EQ(driver().execute(
                "return [...document.querySelectorAll('[data-testid=\"bench-latest\"] tbody tr td:first-child')]"
                ".map((c) => c.textContent);"),
            Json::array({"Current settings · baseline", "Variant 1"}));

  // The order of the clicks matters, because the first selection is the base of the comparison.
  // From 92.4 to 118.6 FPS the change is 26.2 / 92.4, or 28.35 %; the first run has no change
  // against itself and shows a dash.
  driver().execute("document.querySelector('tr[data-run=\"run-base01\"] .pick').click();");
  driver().execute("document.querySelector('tr[data-run=\"run-vari01\"] .pick').click();");
  auto delta = poll_script(
      "const r = document.querySelector('[data-testid=\"bench-delta\"]');"
      "return r ? [...r.querySelectorAll('td')].map((c) => c.textContent) : null;");
  ASSERT_TRUE(delta.has_value());
  EXPECT_EQ(*delta, Json::array({"FPS change vs first selection", "—", "28.35 %"}));

  // Finds the button by its English label, so this test has to run with the language "en".
  driver().execute(
      "[...document.querySelectorAll('[data-testid=\"benchmark-page\"] button')]"
      ".find((b) => b.textContent.trim() === 'Generate report').click();");
  // An error on the page is returned as its text and ends the polling at once, so the size check
  // below fails with the reason in its output instead of a timeout.
  auto drawn = poll_script(
      "const c = document.querySelector('[data-testid=\"bench-report\"] canvas');"
      "const e = document.querySelector('[data-testid=\"bench-report-error\"]');"
      "return e ? e.textContent : (c ? [c.width, c.height] : null);");
  ASSERT_TRUE(drawn.has_value()) << "no report appeared";
  ASSERT_EQ(*drawn, Json::array({2880, 1620}));
  // WebKit's own PNG of the drawn canvas, decoded again.
  Json decoded = driver().execute_async(
      "const done = arguments[arguments.length - 1];"
      "const c = document.querySelector('[data-testid=\"bench-report\"] canvas');"
      "c.toBlob((b) => b ? createImageBitmap(b).then((i) => done([b.type, i.width, i.height]), (e) => done(String(e)))"
      "  : done('no blob'), 'image/png');");
  // A failed export or decode answers with a string in place of this list, so the cause appears in
  // the failure message.
  EXPECT_EQ(decoded, Json::array({"image/png", 2880, 1620}));
  keep_screenshot("benchmark-report.png");
}

// The parameter pairs a language code with the word that language uses for a complete run.
class BenchmarkPageIn : public BenchmarkPage, public testing::WithParamInterface<std::pair<std::string, std::string>> {};

// Each language in a window of its own; the screenshot is for looking at the page by eye.
TEST_P(BenchmarkPageIn, ShowsTheLanguageWithNothingSpillingOver) {
  const auto& [language, complete] = GetParam();
  start(language);
  // Reads the first row, which is the newest run and a complete one.
  EXPECT_EQ(driver().execute("return document.querySelector('tr[data-run] .stt').textContent;"), complete);
  driver().execute("document.querySelector('[data-testid=\"bench-baseline\"]').click();");
  // An element spills over when its content is wider than its box; one pixel is allowed for
  // rounding. The script returns the class and text of such elements, so a failure names them, and
  // an empty list passes.
  Json overflow = driver().execute(
      "return [...document.querySelectorAll('.bench .card, .bench .head, .bench .row, .bench .blocks, .bench .bh, .bench button')]"
      "  .filter((e) => e.scrollWidth > e.clientWidth + 1).map((e) => e.className + ':' + e.textContent.trim());");
  EXPECT_EQ(overflow, Json::array());
  keep_screenshot("benchmark-" + language + ".png");
  // Selects the newest run, presses the first other button in the failed run's row and scrolls to
  // the end, so the second picture shows the lower part of the page.
  driver().execute(
      "document.querySelector('tr[data-run] .pick').click();"
      "document.querySelector('tr[data-run=\"run-fail01\"] button:not(.pick)').click();"
      "const s = document.querySelector('.bench .scroll'); s.scrollTop = s.scrollHeight;");
  keep_screenshot("benchmark-" + language + "-history.png");
}

// A further language needs its code and its word for "Complete" here; the screenshot names follow
// from the code.
INSTANTIATE_TEST_SUITE_P(Languages, BenchmarkPageIn,
                         testing::Values(std::pair<std::string, std::string>{"en", "Complete"},
                                         std::pair<std::string, std::string>{"ru", "Завершён"},
                                         std::pair<std::string, std::string>{"de", "Abgeschlossen"}));

}  // namespace
}  // namespace velmo::e2e
