// Start-up of the launcher under Xvfb: from starting the process to the page's first answered
// command, against a bare WebKitGTK window that loads one static page and answers the same call
// (the floor, bench_floor_window, a program of its own), and the resident memory of each once
// its page is shown. Both are started and asked through WebKitWebDriver, so the driver's own
// cost is in both and cancels in the ratio; they start in turns, each first in every other run,
// so that a warm cache favours neither.
//   bench_startup [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

#include "spread.hpp"

namespace {

using velmo::e2e::Json;
using velmo::e2e::Launcher;
using velmo::e2e::WebDriver;
using Clock = std::chrono::steady_clock;

// ---- The measurement

// Resident memory of a process and of every process below it, in KiB.
struct Memory {
  long self_kib = 0;
  long tree_kib = 0;
};

long rss_kib(int pid) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

std::map<int, std::vector<int>> children_by_parent() {
  std::map<int, std::vector<int>> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    int pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    if (auto parent = velmo::e2e::parent_pid(pid)) out[*parent].push_back(pid);
  }
  return out;
}

// The started process itself, by the id the driver gives, and every process below it.
std::optional<Memory> process_memory(int pid) {
  auto tree = children_by_parent();
  Memory m;
  m.self_kib = rss_kib(pid);
  if (m.self_kib == 0) return std::nullopt;
  std::vector<int> todo{pid};
  while (!todo.empty()) {
    int p = todo.back();
    todo.pop_back();
    m.tree_kib += rss_kib(p);
    for (int c : tree[p]) todo.push_back(c);
  }
  return m;
}

struct Run {
  double ms = 0;
  std::optional<Memory> memory;
};

Run measure(const std::filesystem::path& binary, const std::vector<std::string>& args,
            const std::filesystem::path& home) {
  auto driver = WebDriver::start({{"XDG_CONFIG_HOME", (home / "config").string()},
                                  {"HOME", home.string()}});
  auto start = Clock::now();
  driver->new_session(binary, args);
  auto answered = Launcher::poll([&]() -> std::optional<Json> {
    try {
      Json r = driver->execute_async(
          "const done = arguments[0];"
          "if (!window.velmoShell) { done(false); return; }"
          "window.velmoShell.invoke('hardware_info', {}).then(() => done(true), () => done(false));");
      if (r == true) return r;
    } catch (const velmo::e2e::WebDriverError&) {
    }
    return std::nullopt;
  }, std::chrono::seconds(60), std::chrono::milliseconds(5));
  Run run;
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!answered) throw std::runtime_error(binary.string() + " never answered a command");
  auto started = driver->children();
  // The driver starts one process, the browser it was asked for.
  if (!started.empty()) run.memory = process_memory(started.front());
  driver->delete_session();
  return run;
}

using velmo::bench::median;

struct Series {
  std::vector<double> ms, self_mib, tree_mib;
  void add(const Run& r) {
    ms.push_back(r.ms);
    if (r.memory) {
      self_mib.push_back(r.memory->self_kib / 1024.0);
      tree_mib.push_back(r.memory->tree_kib / 1024.0);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  velmo::test::TempDir home;
  std::filesystem::create_directories(home / "config");
  const std::filesystem::path floor_binary = std::filesystem::path(VELMO_BUILD_DIR) / "bench/bench_floor_window";

  Series floor, launcher;
  for (int i = 0; i < runs; ++i) {
    auto run_launcher = [&] { launcher.add(measure(velmo::e2e::launcher_binary(), {"--automation"}, home.path())); };
    auto run_floor = [&] { floor.add(measure(floor_binary, {"--automation"}, home.path())); };
    if (i % 2 == 0) {
      run_launcher();
      run_floor();
    } else {
      run_floor();
      run_launcher();
    }
  }
  double floor_ms = median(floor.ms), launcher_ms = median(launcher.ms);
  fmt::print("start to first answered command (median of {} runs, through WebKitWebDriver)\n", runs);
  fmt::print("  bare WebKitGTK window (floor): {:.0f} ms\n", floor_ms);
  fmt::print("  launcher:                      {:.0f} ms\n", launcher_ms);
  fmt::print("  ratio launcher / floor:        {:.2f} (goal: 1.05 or less)\n", floor_ms > 0 ? launcher_ms / floor_ms : 0.0);
  fmt::print("{}\n", velmo::bench::machine_load());
  velmo::bench::print_row("start to first answered command / bare window", floor_ms > 0 ? launcher_ms / floor_ms : 0.0,
                          1.05);
  fmt::print("resident memory once the page is shown (median)       floor   launcher\n");
  fmt::print("  the started process:                           {:7.1f} MiB {:7.1f} MiB\n",
             median(floor.self_mib), median(launcher.self_mib));
  fmt::print("  with WebKit's processes:                       {:7.1f} MiB {:7.1f} MiB\n",
             median(floor.tree_mib), median(launcher.tree_mib));
  return 0;
}
