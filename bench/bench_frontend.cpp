// The front end as the launcher ships and shows it: the size of the files built into the
// executable, by kind, and the time from the page's navigation start to the moment the frame is
// on the page (the front end's `velmo:frame-shown` mark) in the real window under Xvfb. The
// page's own DOMContentLoaded and load, read in the same runs, are the floor the front end's
// start-up adds to. Then the memory of the window's web process (resident and anonymous), on the
// Play page at rest and again after every page has been shown, beside the web process of
// bench_startup's bare WebKitGTK window (bench_floor_window) started in the same run.
//   bench_frontend [runs]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "main/app_context.hpp"
#include "platform/process.hpp"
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


// ---- Memory of a web process, from /proc

struct Memory {
  double resident_mib = 0;
  double anonymous_mib = 0;
};

std::optional<Memory> memory_of(int pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  if (!status) return std::nullopt;
  Memory m;
  bool rss = false, anon = false;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string key;
    double kib = 0;
    fields >> key >> kib;
    if (key == "VmRSS:") m.resident_mib = kib / 1024, rss = true;
    if (key == "RssAnon:") m.anonymous_mib = kib / 1024, anon = true;
  }
  if (!rss || !anon) return std::nullopt;
  return m;
}

// The web process below `root`: WebKitGTK starts it as a child of the program that made the view,
// possibly through a sandbox helper, so the whole tree is searched.
std::optional<int> web_process_below(int root) {
  std::map<int, std::vector<int>> children;
  std::map<int, std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::stoi(name);
    std::ifstream comm(entry.path() / "comm");
    std::getline(comm, names[pid]);
    if (auto parent = velmo::e2e::parent_pid(pid)) children[*parent].push_back(pid);
  }
  std::vector<int> queue{root};
  while (!queue.empty()) {
    const int pid = queue.back();
    queue.pop_back();
    if (pid != root && names[pid].starts_with("WebKitWebProces")) return pid;
    for (int c : children[pid]) queue.push_back(c);
  }
  return std::nullopt;
}

// Memory settles a while after the page does: the median of a few readings a second apart.
std::optional<Memory> settled_memory(int pid) {
  std::this_thread::sleep_for(std::chrono::seconds(4));
  std::vector<double> rss, anon;
  for (int i = 0; i < 5; ++i) {
    auto m = memory_of(pid);
    if (!m) return std::nullopt;
    rss.push_back(m->resident_mib);
    anon.push_back(m->anonymous_mib);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return Memory{velmo::bench::spread(rss).median, velmo::bench::spread(anon).median};
}

std::optional<Memory> bare_page_memory() {
  // bench_startup's floor: a bare WebKitGTK window of the launcher's usual size.
  velmo::platform::ChildSpec spec;
  spec.program = std::filesystem::path(VELMO_BUILD_DIR) / "bench/bench_floor_window";
  spec.capture_output = false;
  velmo::platform::Child child;
  int code = 0;
  std::string text;
  if (!velmo::platform::Child::spawn(spec, child, code, text)) {
    fmt::print(stderr, "the bare page did not start: {}\n", text);
    return std::nullopt;
  }
  auto found = Launcher::poll([&]() -> std::optional<Json> {
    if (auto pid = web_process_below(static_cast<int>(child.id()))) return *pid;
    return std::nullopt;
  });
  std::optional<Memory> m;
  if (found) m = settled_memory(found->get<int>());
  child.terminate();
  child.wait();
  return m;
}

void print_memory(std::string_view what, const Memory& m, const Memory& bare) {
  fmt::print("  {:<40} resident {:>6.0f} MiB ({:.2f}x)   anonymous {:>6.0f} MiB ({:.2f}x)\n", what,
             m.resident_mib, m.resident_mib / bare.resident_mib, m.anonymous_mib,
             m.anonymous_mib / bare.anonymous_mib);
}

// The launcher's window on Play at rest, then after showing every page and coming back.
bool measure_memory(const std::filesystem::path& home) {
  Launcher launcher = Launcher::start_in(home);
  auto& driver = launcher.driver();
  auto settled = Launcher::poll([&]() -> std::optional<Json> {
    Json ok = driver.execute(
        "const w = document.querySelector('.win');"
        "return w && !w.classList.contains('introing') && !document.documentElement.hasAttribute('data-vt')"
        "  ? true : null;");
    if (ok.is_null()) return std::nullopt;
    return ok;
  }, std::chrono::seconds(60));
  if (!settled) return false;
  auto go_to = [&](const std::string& page) {
    driver.execute("document.getElementById('tab-' + arguments[0]).click();", Json::array({page}));
    return Launcher::poll([&]() -> std::optional<Json> {
      Json p = driver.execute(
          "return document.documentElement.hasAttribute('data-vt') ? null"
          " : document.querySelector('.win').dataset.page;");
      if (p == page) return p;
      return std::nullopt;
    }).has_value();
  };
  std::optional<int> web;
  for (int pid : driver.children()) {
    if ((web = web_process_below(pid))) break;
  }
  if (!web) {
    fmt::print(stderr, "the launcher's web process was not found\n");
    return false;
  }
  const velmo::e2e::Rect size = driver.window_rect();
  if (!go_to("play")) return false;
  auto at_rest = settled_memory(*web);
  for (const char* page : {"benchmark", "setup", "settings", "mods", "console", "play"}) {
    if (!go_to(page)) return false;
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  auto visited = settled_memory(*web);
  auto bare = bare_page_memory();
  if (!at_rest || !visited || !bare) return false;
  fmt::print("web process memory, {}x{} window under Xvfb (median of 5 readings)\n", size.width,
             size.height);
  print_memory("bare WebKitGTK page", *bare, *bare);
  print_memory("launcher, Play at rest", *at_rest, *bare);
  print_memory("launcher, Play after every page", *visited, *bare);
  return true;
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
  if (!measure_memory(home.path())) {
    fmt::print(stderr, "the memory of the web process could not be read\n");
    return 1;
  }
  return 0;
}
