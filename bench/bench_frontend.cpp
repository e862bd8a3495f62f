// The front end as the launcher ships and shows it: the size of the files built into the
// executable, by kind, and the time from the page's navigation start to the moment the frame is
// on the page (the front end's `velmo:frame-shown` mark) in the real window under Xvfb. The
// page's own DOMContentLoaded and load, read in the same runs, are the floor the front end's
// start-up adds to.
//   bench_frontend [runs]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "main/app_context.hpp"
#include "spread.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace {

using velmo::e2e::Json;
using velmo::e2e::Launcher;

std::string_view kind_of(std::string_view content_type) {
  if (content_type == "text/javascript") return "script";
  if (content_type == "text/css") return "style";
  if (content_type.starts_with("font/")) return "fonts";
  if (content_type.starts_with("image/") || content_type.starts_with("video/") ||
      content_type.starts_with("audio/")) {
    return "media";
  }
  return "other";
}

void print_sizes() {
  struct Total {
    int files = 0;
    std::size_t bytes = 0;
  };
  std::map<std::string_view, Total> by_kind;
  Total all;
  for (const auto& asset : velmo::embedded_assets()) {
    auto& t = by_kind[kind_of(asset.content_type)];
    ++t.files;
    t.bytes += asset.bytes.size();
    ++all.files;
    all.bytes += asset.bytes.size();
  }
  fmt::print("embedded front end (bytes as stored in the executable)\n");
  for (std::string_view kind : {"script", "style", "fonts", "media", "other"}) {
    const Total t = by_kind[kind];
    fmt::print("  {:<7} {:>2} files {:>10} bytes {:>9.1f} KiB\n", kind, t.files, t.bytes,
               t.bytes / 1024.0);
  }
  fmt::print("  {:<7} {:>2} files {:>10} bytes {:>9.1f} KiB\n", "total", all.files, all.bytes,
             all.bytes / 1024.0);
}

// Milliseconds since the page's navigation start, as the page itself counts them.
struct Marks {
  double dom_ready = 0;
  double loaded = 0;
  double frame_shown = 0;
};

std::optional<Marks> one_start(const std::filesystem::path& home) {
  Launcher launcher = Launcher::start_in(home);
  auto read = Launcher::poll([&]() -> std::optional<Json> {
    Json m = launcher.driver().execute(
        "const shown = performance.getEntriesByName('velmo:frame-shown')[0];"
        "const nav = performance.getEntriesByType('navigation')[0];"
        "if (!shown || !nav || nav.loadEventEnd === 0) return null;"
        "return { dom: nav.domContentLoadedEventEnd, load: nav.loadEventEnd, shown: shown.startTime };");
    if (m.is_null()) return std::nullopt;
    return m;
  }, std::chrono::seconds(60), std::chrono::milliseconds(20));
  if (!read) return std::nullopt;
  return Marks{read->at("dom").get<double>(), read->at("load").get<double>(),
               read->at("shown").get<double>()};
}

void print_row(std::string_view what, const std::vector<double>& values) {
  velmo::bench::Spread s = velmo::bench::spread(values);
  fmt::print("    {:<32} median {:>6.0f} ms   min {:>6.0f}   max {:>6.0f}\n", what, s.median, s.min,
             s.max);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  print_sizes();

  // One data folder for every start, as a player's: the first start also creates the web view's
  // own data, so it is shown apart and left out of the spread.
  velmo::test::TempDir home;
  std::optional<Marks> first = one_start(home.path());
  if (!first) {
    fmt::print(stderr, "the first start never showed its frame\n");
    return 1;
  }
  std::vector<double> dom, load, shown;
  for (int i = 0; i < runs; ++i) {
    auto m = one_start(home.path());
    if (!m) {
      fmt::print(stderr, "start {} never showed its frame\n", i + 1);
      return 1;
    }
    dom.push_back(m->dom_ready);
    load.push_back(m->loaded);
    shown.push_back(m->frame_shown);
  }
  fmt::print("navigation start to the frame shown, real window under Xvfb\n");
  fmt::print("  first start (fresh data folder): frame shown at {:.0f} ms (load {:.0f} ms)\n",
             first->frame_shown, first->loaded);
  fmt::print("  later starts ({} runs):\n", runs);
  print_row("page DOMContentLoaded (floor)", dom);
  print_row("page load event", load);
  print_row("frame shown", shown);
  std::vector<double> after_load;
  for (std::size_t i = 0; i < shown.size(); ++i) after_load.push_back(shown[i] - load[i]);
  print_row("frame shown after the load event", after_load);
  return 0;
}
