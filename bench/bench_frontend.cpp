// The front end as the launcher ships and shows it: the size of the files built into the
// executable, by kind, and the time from the page's navigation start to the moment the frame is
// on the page (the front end's `velmo:frame-shown` mark) in the real window under Xvfb. The
// page's own DOMContentLoaded and load, read in the same runs, are the floor the front end's
// start-up adds to. Then a configured launcher (game and core in place, as a player's): the
// memory of its web process (resident and anonymous) on the Play page at rest and after 50 page
// changes, beside the web process of bench_startup's bare WebKitGTK window (bench_floor_window)
// started in the same run; how long each page change takes to settle; and the CPU that the web
// process and the launcher take over 60 s at rest on Play with motion on.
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

#include <unistd.h>

#include <fmt/format.h>

#include "main/app_context.hpp"
#include "platform/process.hpp"
#include "spread.hpp"
#include "support/configured_home.hpp"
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


// ---- CPU of a process, from /proc: user and system time in seconds

std::optional<double> cpu_seconds(int pid) {
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string text;
  if (!stat || !std::getline(stat, text)) return std::nullopt;
  // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
  auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i == 12) utime = std::stod(field);
    if (i == 13) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Percent of one core each process took over `span`.
std::vector<double> cpu_over(const std::vector<int>& pids, std::chrono::seconds span) {
  std::vector<double> before;
  for (int pid : pids) before.push_back(cpu_seconds(pid).value_or(0));
  std::this_thread::sleep_for(span);
  std::vector<double> out;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    out.push_back((cpu_seconds(pids[i]).value_or(0) - before[i]) / span.count() * 100);
  }
  return out;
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

// The configured launcher's window: memory on Play at rest and after 50 page changes, the time
// each change takes to settle, and the CPU at rest on Play.
bool measure_configured() {
  velmo::test::TempDir home;
  velmo::e2e::lay_out_configured_home(home.path());
  Launcher launcher = Launcher::start_in(home.path());
  auto& driver = launcher.driver();
  if (!launcher.wait_for_frame()) return false;
  // A change has settled once the new page is in the panel and two frames have been drawn after
  // it: the page answers from then on, whatever its entrance animation still shows. The title
  // bar is looked at on every frame of the change.
  auto go_to = [&](const std::string& page) -> std::optional<Json> {
    Json r = driver.execute_async(
        "const [page, done] = arguments; const start = performance.now(); let blank = 0;"
        "const top = document.querySelector('.top');"
        "document.getElementById('tab-' + page).click();"
        "const check = () => {"
        "  const s = getComputedStyle(top); if (Number(s.opacity) < 1 || s.visibility !== 'visible') blank++;"
        "  const p = document.querySelector('.page > .pg:not([inert])');"
        "  if (document.querySelector('.win').dataset.page !== page || !p || !p.firstElementChild) { requestAnimationFrame(check); return; }"
        "  requestAnimationFrame(() => requestAnimationFrame(() => done({ ms: performance.now() - start, blank })));"
        "};"
        "check();",
        Json::array({page}));
    // The next change starts from a settled frame.
    if (!Launcher::poll([&]() -> std::optional<Json> {
          Json busy = driver.execute("return document.documentElement.hasAttribute('data-vt');");
          if (busy == false) return busy;
          return std::nullopt;
        })) {
      return std::nullopt;
    }
    return r;
  };
  std::optional<int> web;
  std::vector<int> launcher_pids = driver.children();
  for (int pid : launcher_pids) {
    if ((web = web_process_below(pid))) break;
  }
  if (!web || launcher_pids.empty()) {
    fmt::print(stderr, "the launcher's web process was not found\n");
    return false;
  }
  const velmo::e2e::Rect size = driver.window_rect();
  if (driver.execute("return document.querySelector('.win').dataset.page;") != "play" && !go_to("play")) return false;
  auto at_rest = settled_memory(*web);

  const char* pages[] = {"benchmark", "setup", "settings", "mods", "console", "play"};
  std::map<std::string, std::vector<double>> settle;
  int blank = 0;
  std::vector<Memory> along;
  std::optional<Memory> first_round;
  for (int i = 0; i < 50; ++i) {
    const std::string page = pages[i % 6];
    auto r = go_to(page);
    if (!r) return false;
    settle[page].push_back(r->at("ms").get<double>());
    blank += r->at("blank").get<int>();
    // Once every page has been shown: what a first visit loads (its code, its backdrop) is in.
    if (i == 5) first_round = settled_memory(*web);
    if ((i + 1) % 10 == 0) {
      if (auto m = memory_of(*web)) along.push_back(*m);
    }
  }
  if (driver.execute("return document.querySelector('.win').dataset.page;") != "play" && !go_to("play")) return false;
  auto changed = settled_memory(*web);
  auto launcher_memory = memory_of(launcher_pids.front());

  fmt::print("configured launcher, {}x{} window under Xvfb\n", size.width, size.height);
  fmt::print("  page change settled after the tab click (new page in, two frames drawn); goal <= 300 ms each\n");
  for (const char* page : pages) {
    velmo::bench::Spread s = velmo::bench::spread(settle[page]);
    fmt::print("    {:<10} median {:>6.0f} ms   min {:>6.0f}   max {:>6.0f}   ({} changes) {}\n", page, s.median,
               s.min, s.max, settle[page].size(), s.median <= 300 ? "ok" : "OVER");
  }
  fmt::print("  frames with the title bar faded or hidden during the 50 changes: {} (goal 0)\n", blank);
  auto bare = bare_page_memory();
  if (!at_rest || !changed || !bare || !first_round) return false;
  fmt::print("web process memory (median of 5 readings)\n");
  print_memory("bare WebKitGTK page", *bare, *bare);
  print_memory("launcher, Play at rest (goal <= 1.30x)", *at_rest, *bare);
  print_memory("launcher, after every page shown once", *first_round, *bare);
  print_memory("launcher, Play after 50 page changes", *changed, *bare);
  fmt::print("  resident after every 10 changes:");
  for (const auto& m : along) fmt::print(" {:.0f}", m.resident_mib);
  const double growth = changed->resident_mib / at_rest->resident_mib - 1;
  const double after_first = changed->resident_mib / first_round->resident_mib - 1;
  fmt::print(" MiB\n  growth over 50 changes: {:+.1f} % from Play at rest, {:+.1f} % from every page shown once"
             " (goal within 10 %) {}\n", growth * 100, after_first * 100,
             std::abs(growth) <= 0.10 ? "ok" : "OVER");
  if (launcher_memory) fmt::print("  launcher process after them: {:.0f} MiB resident\n", launcher_memory->resident_mib);

  // Idle: Play at rest with motion on, nothing touched.
  const bool motion = driver.execute("return document.documentElement.dataset.motion;") == "on";
  auto cpu = cpu_over({*web, launcher_pids.front()}, std::chrono::seconds(60));
  fmt::print("CPU over 60 s at rest on Play, motion {} (percent of one core)\n", motion ? "on" : "off");
  fmt::print("  web process  {:>6.1f} %   goal <= 25 % {}\n", cpu[0], cpu[0] <= 25 ? "ok" : "OVER");
  fmt::print("  launcher     {:>6.1f} %   goal <= 1 % {}\n", cpu[1], cpu[1] <= 1 ? "ok" : "OVER");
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
  if (!measure_configured()) {
    fmt::print(stderr, "the configured launcher could not be measured\n");
    return 1;
  }
  return 0;
}
