// The Settings page's heaviest moments in the real window under Xvfb, each against opening the
// Console page in the same run: the Advanced tab shown with the untested fold open (about a
// hundred rows), and one keystroke in the search field until its results are on the screen.
// Every time is taken inside the page, from the click or the keystroke to the second animation
// frame after the result is in the document.
//   bench_settings [runs]
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "spread.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace {

using velmo::e2e::Json;
using velmo::e2e::Launcher;

// The page runs `act`, then waits for `done` and two frames; answers the milliseconds taken.
// (The page's policy allows no eval: the pieces are put into the script the driver runs.)
double measure(Launcher& l, const std::string& act, const std::string& done) {
  const std::string body =
      "const cb = arguments[0]; const start = performance.now();" + act +
      "const check = () => {"
      "  if (!(" + done + ")) { requestAnimationFrame(check); return; }"
      "  requestAnimationFrame(() => requestAnimationFrame(() => cb(performance.now() - start)));"
      "};"
      "check();";
  try {
    return l.driver().execute_async(body).get<double>();
  } catch (const velmo::e2e::WebDriverError&) {
    fmt::print(stderr, "this never finished: {} until {}\n", act, done);
    throw;
  }
}

// Leaves the page for Play and waits there, so the next measurement builds its page anew.
const char* kToPlay =
    "const cb = arguments[0]; document.getElementById('tab-play').click();"
    "const wait = () => document.querySelector('.win').dataset.page === 'play'"
    "  && !document.documentElement.hasAttribute('data-vt') ? setTimeout(() => cb(true), 150) : requestAnimationFrame(wait);"
    "wait();";

void print_row(const std::string& what, const std::vector<double>& v, double baseline) {
  velmo::bench::Spread s = velmo::bench::spread(v);
  fmt::print("  {:<44} median {:>6.1f} ms   min {:>6.1f}   max {:>6.1f}   x{:.2f} of Console\n", what,
             s.median, s.min, s.max, baseline > 0 ? s.median / baseline : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  velmo::test::TempDir home;
  Launcher launcher = Launcher::start_set_up(home.path());
  if (!launcher.wait_for_frame()) {
    fmt::print(stderr, "the frame never appeared\n");
    return 1;
  }

  std::vector<double> console, advanced, keystroke;
  int rows = 0;
  for (int i = 0; i <= runs; ++i) {
    launcher.driver().execute_async(kToPlay);
    double c = measure(launcher, "document.getElementById('tab-console').click();",
                       "document.querySelector('[data-testid=\"console-page\"]') !== null");
    launcher.driver().execute_async(kToPlay);
    measure(launcher, "document.getElementById('tab-settings').click();",
            "document.querySelector('[data-testid=\"settings-page\"]') !== null");
    double a = measure(launcher,
                       "document.querySelector('[data-testid=\"settings-tab-advanced\"]').click();"
                       "document.querySelector('[data-testid=\"untested-fold\"] .fhead').click();",
                       "document.querySelectorAll('[data-testid=\"untested-fold\"] .row').length >= 81");
    rows = launcher.driver().execute("return document.querySelectorAll('.spanel .row').length;").get<int>();
    double k = measure(launcher,
                       "const s = document.querySelector('[data-testid=\"settings-search\"]');"
                       "s.value = 'b'; s.dispatchEvent(new Event('input', { bubbles: true }));",
                       "document.querySelector('[data-testid^=\"search-\"]') !== null");
    launcher.driver().execute(
        "const s = document.querySelector('[data-testid=\"settings-search\"]');"
        "s.value = ''; s.dispatchEvent(new Event('input', { bubbles: true }));");
    if (i == 0) continue;  // the first round warms the page's code up
    console.push_back(c);
    advanced.push_back(a);
    keystroke.push_back(k);
  }
  const double base = velmo::bench::spread(console).median;
  fmt::print("Settings page in the real window under Xvfb ({} runs; the Advanced tab shows {} rows)\n", runs, rows);
  print_row("Console page opened (baseline)", console, base);
  print_row("Advanced tab with the untested fold open", advanced, base);
  print_row("one keystroke in the search until results", keystroke, base);
  const double key = velmo::bench::spread(keystroke).median;
  fmt::print("  goal: one keystroke answered within 50 ms: {}\n", key <= 50 ? "ok" : "OVER");
  return 0;
}
