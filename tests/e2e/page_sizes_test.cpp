// Every page in the real window at the frame's own size (1040×700) and at the smallest
// (820×560), in German and Russian: no text under 11 pixels on screen, the Mods page's panels
// clear of its cards, long paths cut at their start, and a way to the update check in the bar.
// A picture of each page and size is kept under the build folder for a person to look at.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kPages[] = {"play", "benchmark", "setup", "settings", "mods", "console"};

// Visible texts drawn below 11 pixels on screen: the frame's zoom times the size WebKit reports.
constexpr const char* kSmallTexts = R"JS(
  const zoom = parseFloat(document.querySelector('.win').style.zoom || '1');
  const out = [];
  const walker = document.createTreeWalker(document.querySelector('.win'), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.textContent.trim() || !el || el.closest('[aria-hidden=true], .sr, svg')) continue;
    const r = el.getBoundingClientRect();
    const style = getComputedStyle(el);
    if (r.width === 0 || r.height === 0 || style.visibility === 'hidden' || Number(style.opacity) === 0) continue;
    const px = parseFloat(style.fontSize) * zoom;
    if (px < 10.95) out.push(`${node.textContent.trim().slice(0, 30)} (${px.toFixed(1)} px)`);
  }
  return [...new Set(out)].slice(0, 12);
)JS";

// Pairs of a Mods panel and a mod card that are drawn over each other.
constexpr const char* kModsOverlaps = R"JS(
  const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const cards = [...document.querySelectorAll('.mods li.mod')].map((c) => [c.dataset.mod, c.getBoundingClientRect()]);
  const out = [];
  for (const panel of document.querySelectorAll('.mods .side .panel')) {
    const p = panel.getBoundingClientRect();
    for (const [id, c] of cards) if (meets(p, c)) out.push(`${panel.dataset.testid} over ${id}`);
  }
  return { cards: cards.length, overlaps: out };
)JS";

class PageSizes : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }

  WebDriver& driver() { return launcher_->driver(); }

  static fs::path artefacts() {
    auto dir = fs::path(VELMO_BUILD_DIR) / "test-artefacts" / "pages";
    fs::create_directories(dir);
    return dir;
  }

  // The page shown, its switch over and what it loads in place.
  void go_to(const std::string& page) {
    driver().execute("document.getElementById('tab-' + arguments[0]).click();", Json::array({page}));
    auto there = Launcher::poll([&]() -> std::optional<Json> {
      Json p = driver().execute(
          "const w = document.querySelector('.win');"
          "if (document.documentElement.hasAttribute('data-vt') || w.dataset.page !== arguments[0]) return null;"
          "if (arguments[0] === 'mods' && !document.querySelector('.mods li.mod')) return null;"
          "if (arguments[0] === 'setup' && !document.querySelector('.setup .chk')) return null;"
          "return document.querySelector('.page').getAnimations({ subtree: true })"
          "  .some((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity) ? null : true;",
          Json::array({page}));
      if (p.is_null()) return std::nullopt;
      return p;
    });
    ASSERT_TRUE(there.has_value()) << "the page never settled on " << page;
  }

  test::TempDir home_;
  std::optional<Launcher> launcher_;
};

TEST_P(PageSizes, EveryPageReadsAtTheFramesSizeAndTheSmallest) {
  const std::string lang = GetParam();
  launcher_.emplace(Launcher::start_set_up(home_.path(), {{"language", lang}}));
  ASSERT_TRUE(launcher_->wait_for_frame()) << "the frame never appeared";
  for (auto [width, height] : {std::pair{1040, 700}, std::pair{820, 560}}) {
    SCOPED_TRACE(fmt::format("{} at {}x{}", lang, width, height));
    driver().set_window_rect(width, height);
    ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
      Json w = driver().execute("return [innerWidth, innerHeight];");
      if (w == Json::array({width, height})) return w;
      return std::nullopt;
    }));
    for (const char* page : kPages) {
      SCOPED_TRACE(page);
      ASSERT_NO_FATAL_FAILURE(go_to(page));
      EXPECT_EQ(driver().execute(kSmallTexts), Json::array());
      // The update check is one click away at every size.
      EXPECT_EQ(driver().execute(
                    "const b = document.querySelector('[data-testid=version-button], [data-testid=update-pill]');"
                    "return !!b && b.getBoundingClientRect().width > 0 && !!(b.getAttribute('aria-label') || b.textContent.trim());"),
                true);
      if (std::string(page) == "mods") {
        Json found = driver().execute(kModsOverlaps);
        EXPECT_GT(found.at("cards").get<int>(), 0);
        EXPECT_EQ(found.at("overlaps"), Json::array());
      }
      if (std::string(page) == "settings") {
        // A path field at rest shows the path's end, the whole path being its tooltip.
        EXPECT_TRUE(keep_display_picture(driver(), artefacts() / fmt::format("{}-{}x{}-settings-graphics.png", lang, width, height)));
        driver().execute("document.querySelector('[data-testid=settings-tab-paths]').click();");
        ASSERT_TRUE(Launcher::poll([&]() -> std::optional<Json> {
          Json f = driver().execute("return document.querySelector('[data-testid=path-tail-coreDir]') ? true : null;");
          if (f.is_null()) return std::nullopt;
          return f;
        })) << "the core's path field never showed";
        Json path = driver().execute(
            "const f = document.querySelector('[data-testid=path-coreDir]');"
            "const tail = document.querySelector('[data-testid=path-tail-coreDir]');"
            "return f && tail ? { title: f.title, shown: tail.textContent, dir: getComputedStyle(tail).direction } : null;");
        {
          EXPECT_EQ(path.at("title"), path.at("shown"));
          EXPECT_TRUE(path.at("title").get<std::string>().ends_with("taverin.exe")) << path.dump();
          EXPECT_EQ(path.at("dir"), "rtl");
        }
      }
      EXPECT_TRUE(keep_display_picture(driver(), artefacts() / fmt::format("{}-{}x{}-{}.png", lang, width, height, page)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PageSizes, testing::Values("de", "ru"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace velmo::e2e
