// The console under a flood: the fake core writes a million lines while the launcher runs in
// the real window under Xvfb, once with the Console page shown and once with the Play page
// shown (only the console store takes the lines then), in the same launcher. For each: lines
// per second delivered to the page's process-log listeners (the console store is one of them)
// and the longest gap between two animation frames; then the ratio of the two runs.
//   bench_console [lines]
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace {

namespace fs = std::filesystem;
using velmo::e2e::Json;
using velmo::e2e::Launcher;

struct Result {
  double lines_per_second = 0;
  double longest_gap_ms = 0;
  long long lines = 0;
};

// Counts in the page: lines and their first and last arrival, and the longest frame gap.
constexpr const char* kWatch =
    "window.__flood = { lines: 0, first: 0, last: 0, gap: 0, prev: 0, done: false };"
    "const f = window.__flood;"
    "window.velmoShell.listen('process-log', (batch) => {"
    "  const now = performance.now(); if (!f.first) f.first = now; f.last = now; f.lines += batch.length; });"
    "window.velmoShell.listen('process-status', (s) => { if (!s.active) f.done = true; });"
    "const tick = (t) => { if (f.prev) f.gap = Math.max(f.gap, t - f.prev); f.prev = t;"
    "  if (!f.done) requestAnimationFrame(tick); };"
    "requestAnimationFrame(tick); return true;";

bool until(Launcher& launcher, const std::string& expression) {
  return Launcher::poll([&]() -> std::optional<Json> {
           Json v = launcher.driver().execute("return !!(" + expression + ");");
           if (v.is_boolean() && v.get<bool>()) return v;
           return std::nullopt;
         })
      .has_value();
}

std::optional<Result> flood(Launcher& launcher, const std::string& tab) {
  auto& d = launcher.driver();
  // A press while a page transition runs may be taken by the page that leaves: press again.
  if (!until(launcher, "document.documentElement.hasAttribute('data-vt') ? false"
                       " : document.querySelector('.win').dataset.page === " + Json(tab).dump() +
                       " ? true : (document.getElementById('tab-" + tab + "').click(), false)")) {
    return std::nullopt;
  }
  d.execute(kWatch);
  // Started the same way on both pages, as the Console page has no PLAY button.
  d.execute("window.velmoShell.invoke('start_process', { config: window.__floodConfig, kind: 'play',"
            " changes: {}, diagnostic: false });");
  auto end = Launcher::poll([&]() -> std::optional<Json> {
    Json f = d.execute("return window.__flood.done ? window.__flood : null;");
    if (f.is_null()) return std::nullopt;
    return f;
  }, std::chrono::minutes(10), std::chrono::milliseconds(200));
  if (!end) return std::nullopt;
  Result r;
  r.lines = end->at("lines").get<long long>();
  const double span = end->at("last").get<double>() - end->at("first").get<double>();
  r.lines_per_second = span > 0 ? r.lines / (span / 1000.0) : 0;
  r.longest_gap_ms = end->at("gap").get<double>();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const long long lines = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 1'000'000;
  velmo::test::TempDir home, setup;
  const fs::path core = velmo::test::install_fake("fake_flood", setup.path() / "core", "taverin.exe");
  std::ofstream(setup.path() / "core" / "fake-flood.json") << Json{{"lines", lines}}.dump();
  fs::create_directories(setup.path() / "game");
  std::ofstream(setup.path() / "game" / "game_scarlett_master.exe") << "game";
  fs::create_directories(setup.path() / "data");
  fs::create_directories(setup.path() / "cache");
  Json config = {{"paths",
                  {{"gameDir", (setup.path() / "game").string()},
                   {"taverinExe", core.string()},
                   {"dataDir", (setup.path() / "data").string()},
                   {"cacheDir", (setup.path() / "cache").string()},
                   {"shaderReplace", ""}}},
                 {"language", "en"}};
  auto file = home.path() / "config" / "app.velmo.launcher" / "launcher-config.json";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << config.dump(2) << '\n';

  Launcher launcher = Launcher::start_in(home.path());
  // Settled: the intro is over and the first start's opening of PC Setup has been made.
  if (!until(launcher, "document.querySelector('.win') && !document.querySelector('.win').classList.contains('introing')"
                       " && localStorage.getItem('velmo.setupSeen') === '1'")) {
    fmt::print(stderr, "the frame never settled\n{}\n", launcher.driver().log_tail());
    return 1;
  }
  launcher.driver().execute("window.__floodConfig = arguments[0]; return true;", Json::array({config}));
  auto console = flood(launcher, "console");
  auto play = flood(launcher, "play");
  if (!console || !play) {
    fmt::print(stderr, "a flood never ended\n{}\n", launcher.driver().log_tail());
    return 1;
  }
  fmt::print("{} lines from the core, real window under Xvfb\n", lines);
  fmt::print("  {:<20} {:>12} {:>16}\n", "page shown", "lines/s", "longest frame gap");
  fmt::print("  {:<20} {:>12.0f} {:>13.1f} ms   ({} lines)\n", "Console", console->lines_per_second, console->longest_gap_ms, console->lines);
  fmt::print("  {:<20} {:>12.0f} {:>13.1f} ms   ({} lines)\n", "Play", play->lines_per_second, play->longest_gap_ms, play->lines);
  fmt::print("  Console / Play: {:.2f}× the lines per second, {:.2f}× the longest frame gap\n",
             play->lines_per_second > 0 ? console->lines_per_second / play->lines_per_second : 0.0,
             play->longest_gap_ms > 0 ? console->longest_gap_ms / play->longest_gap_ms : 0.0);
  return 0;
}
