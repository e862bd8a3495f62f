// The console under a flood: the fake core writes its lines as fast as it can while the launcher
// runs in the real window under Xvfb, with the Console page shown, with the Play page shown, and
// as the baseline with the launcher's frame hidden and a bare list in the same page appending the
// same lines as text nodes (the last 8,000 kept), in alternating rounds in the same launcher. For
// each: lines per second delivered to the page's process-log listeners, the longest gap between
// two animation frames, and the longest a timer meant for every 50 ms waited past its time (how
// long a click would wait for its turn), beside the longest frame gap of the same page over three
// seconds without a flood; the median of the rounds. Goal: a longest frame gap of 100 ms at most.
//   bench_console [lines] [rounds]
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <map>
#include <vector>
#include <fstream>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "spread.hpp"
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
  double longest_wait_ms = 0;
  double gap_at_rest_ms = 0;
  long long lines = 0;
};

// Counts in the page: lines and their first and last arrival, and the longest frame gap.
constexpr const char* kWatch =
    "const bare = arguments[0];"
    "window.__flood = { lines: 0, first: 0, last: 0, gap: 0, prev: 0, wait: 0, done: false };"
    "const f = window.__flood;"
    "document.querySelector('.win').style.display = bare ? 'none' : '';"
    "let list = document.getElementById('bare-list');"
    "if (bare && !list) { list = document.createElement('pre'); list.id = 'bare-list';"
    "  list.style.cssText = 'position:fixed;inset:0;margin:0;overflow:auto;font:13px monospace;color:#ddd';"
    "  document.body.appendChild(list); }"
    "if (list) list.style.display = bare ? '' : 'none';"
    "const offs = []; const sizes = []; let kept = 0, scroll = 0;"
    "offs.push(window.velmoShell.listen('process-log', (batch) => {"
    "  const now = performance.now(); if (!f.first) f.first = now; f.last = now; f.lines += batch.length;"
    "  if (!bare) return;"
    // The bare page: each batch one text node, the oldest dropped past 8,000 lines, the view
    // taken to the end once a frame.
    "  list.appendChild(document.createTextNode(batch.map((l) => l.text).join('\\n') + '\\n'));"
    "  sizes.push(batch.length); kept += batch.length;"
    "  while (kept - sizes[0] >= 8000) { kept -= sizes.shift(); list.firstChild.remove(); }"
    "  if (!scroll) scroll = requestAnimationFrame(() => { scroll = 0; list.scrollTop = list.scrollHeight; }); }));"
    "offs.push(window.velmoShell.listen('process-status', (s) => { if (!s.active) {"
    "  f.done = true; offs.forEach((o) => o()); clearInterval(timer); } }));"
    "let due = performance.now() + 50;"
    "const timer = setInterval(() => { const now = performance.now(); f.wait = Math.max(f.wait, now - due); due = now + 50; }, 50);"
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

// The longest gap between two animation frames over three seconds with no flood: what drawing
// the page costs by itself on this machine.
double gap_at_rest(Launcher& launcher) {
  return launcher.driver()
      .execute_async(
          "const done = arguments[0]; let prev = 0, gap = 0; const end = performance.now() + 3000;"
          "const tick = (t) => { if (prev) gap = Math.max(gap, t - prev); prev = t;"
          "  if (t < end) requestAnimationFrame(tick); else done(gap); };"
          "requestAnimationFrame(tick);")
      .get<double>();
}

// `tab` is the page shown, or "bare" for the baseline.
std::optional<Result> flood(Launcher& launcher, const std::string& tab) {
  auto& d = launcher.driver();
  const bool bare = tab == "bare";
  const std::string page = bare ? "play" : tab;
  d.execute("document.querySelector('.win').style.display = '';");
  if (!until(launcher, "document.documentElement.hasAttribute('data-vt') ? false"
                       " : document.querySelector('.win').dataset.page === " + Json(page).dump() +
                       " ? true : (document.getElementById('tab-" + page + "').click(), false)")) {
    return std::nullopt;
  }
  if (bare) {
    d.execute("document.querySelector('.win').style.display = 'none';");
  }
  const double resting = gap_at_rest(launcher);
  d.execute(kWatch, Json::array({bare}));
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
  r.longest_wait_ms = end->at("wait").get<double>();
  r.gap_at_rest_ms = resting;
  return r;
}

int run(int argc, char** argv) {
  const long long lines = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 1'000'000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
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
  const std::vector<std::string> sides = {"console", "play", "bare"};
  std::map<std::string, std::vector<Result>> results;
  for (int round = 0; round < rounds; ++round) {
    for (const auto& side : sides) {
      auto r = flood(launcher, side);
      if (!r) {
        fmt::print(stderr, "a flood never ended ({})\n{}\n", side, launcher.driver().log_tail());
        return 1;
      }
      results[side].push_back(*r);
    }
  }
  auto median = [&](const std::string& side, double Result::*field) {
    std::vector<double> v;
    for (const auto& r : results[side]) v.push_back(r.*field);
    return velmo::bench::spread(v).median;
  };
  fmt::print("{} lines from the core per flood, real window under Xvfb, median of {} alternating rounds\n", lines, rounds);
  fmt::print("  {:<34} {:>10} {:>18} {:>18} {:>16}\n", "shown", "lines/s", "longest frame gap", "longest timer wait",
             "gap, no flood");
  const std::map<std::string, std::string> names = {
      {"console", "Console page"}, {"play", "Play page"}, {"bare", "bare list, frame hidden (baseline)"}};
  for (const auto& side : sides) {
    const double gap = median(side, &Result::longest_gap_ms);
    fmt::print("  {:<34} {:>10.0f} {:>15.1f} ms {:>15.1f} ms {:>13.1f} ms   {}\n", names.at(side),
               median(side, &Result::lines_per_second), gap, median(side, &Result::longest_wait_ms),
               median(side, &Result::gap_at_rest_ms),
               side == "bare" ? "" : (gap <= 100 ? "goal <= 100 ms: ok" : "goal <= 100 ms: OVER"));
  }
  return 0;
}

}  // namespace

// An exception ends the run through the launcher's own ending, so no window or driver is left.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    fmt::print(stderr, "bench_console stopped: {}\n", e.what());
    return 1;
  }
}
