// A core that writes one million lines, supervised by the launcher (every line through the
// pumps, the line steps, launcher.log and process-log batches to a sink that serialises and
// keeps each payload's size), against the same core writing the same lines straight into a
// file, the two in alternation. Twice: plain lines, then lines that each change the statistics
// (a ready count), whose file the launcher writes off the supervision loop. Prints the medians,
// their ratio against the goal (1.2 at most for both), the statistics' writes and the launcher's
// memory growth.
//   bench_supervision [lines] [rounds]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "process/start_process.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"

#include "spread.hpp"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

class SizeRecordingSink : public velmo::EventSink {
 public:
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    // What the window shell pays to hand a payload to the page.
    bytes += payload.dump().size();
    if (event == "process-log") {
      ++batches;
      lines += payload.size();
    }
    if (event == "launcher-stats") ++stats;
  }
  // The shell hands a payload that comes as text to the page as it is.
  void emit_json(std::string_view event, std::string_view payload) override {
    bytes += payload.size();
    if (event == "process-log") {
      ++batches;
      for (size_t at = 0; (at = payload.find(R"({"source":)", at)) != std::string_view::npos; ++at) ++lines;
    }
  }
  std::size_t batches = 0, lines = 0, bytes = 0, stats = 0;
};

// Resident memory of this process now, in KiB.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

double seconds_since(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

void script(const fs::path& core_folder, long long lines, bool stats, const fs::path& to) {
  nlohmann::json j = {{"lines", lines}, {"stats", stats}};
  if (!to.empty()) j["to"] = to.string();
  std::ofstream(core_folder / "fake-flood.json") << j.dump();
}

struct Setup {
  velmo::test::TempDir dir;
  fs::path core = dir / "core";
  fs::path exe;
};

// The core writing straight into a file; seconds, or a negative number when it could not start.
double direct_run(const Setup& setup, long long lines, bool stats) {
  const fs::path file = setup.dir / "direct.txt";
  script(setup.core, lines, stats, file);
  velmo::platform::ChildSpec spec;
  spec.program = setup.exe;
  spec.args = {"run"};
  spec.working_dir = setup.core;
  spec.capture_output = false;
  const auto start = SteadyClock::now();
  velmo::platform::Child child;
  int code = 0;
  std::string text;
  if (!velmo::platform::Child::spawn(spec, child, code, text)) {
    fmt::print(stderr, "could not start the fake core: {}\n", text);
    return -1;
  }
  child.wait();
  const double seconds = seconds_since(start);
  fs::remove(file);
  return seconds;
}

struct Supervised {
  double seconds = -1;
  long growth_kib = 0;
  std::shared_ptr<SizeRecordingSink> sink = std::make_shared<SizeRecordingSink>();
};

Supervised supervised_run(const Setup& setup, long long lines, bool stats, int round) {
  script(setup.core, lines, stats, {});
  const fs::path launcher = setup.dir / fmt::format("launcher-{}", round);
  velmo::Config config;
  config.paths.gameDir = (setup.dir / "game").string();
  config.paths.taverinExe = setup.exe.string();
  config.paths.dataDir = (setup.dir / "data").string();
  config.paths.cacheDir = (setup.dir / "cache").string();
  auto state = velmo::Launcher::create(launcher);
  velmo::SessionHooks hooks;
  hooks.ensure_gpu_preference = [](const fs::path&) { return false; };
  Supervised run;
  const long before = resident_kib();
  long most = before;
  const auto start = SteadyClock::now();
  auto started = velmo::start_process(state, velmo::App{run.sink}, config, velmo::Kind::play, {},
                                      false, hooks);
  if (!started) {
    fmt::print(stderr, "start_process: {}\n", started.error().text());
    return run;
  }
  while (velmo::operation_running(*state.process)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    most = std::max(most, resident_kib());
  }
  run.seconds = seconds_since(start);
  run.growth_kib = most - before;
  fs::remove_all(launcher);  // a million lines of launcher.log
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const long long lines = argc > 1 ? std::stoll(argv[1]) : 1'000'000;
  Setup setup;
  setup.exe = velmo::test::install_fake("fake_flood", setup.core, "taverin.exe");
  setup.dir.write("game/game_scarlett_master.exe", "game");
  fs::create_directories(setup.dir / "data");
  velmo::platform::set_env("TAVERIN_NV_PROFILE", "0");  // measure the run, not the heap check

  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  fmt::print("lines                      {}\n", lines);
  fmt::print("{}\n", velmo::bench::machine_load());
  int round = 0;
  for (bool stats : {false, true}) {
    Supervised last;
    std::vector<double> growth;
    auto medians = velmo::bench::alternate(rounds, {
        [&] { return direct_run(setup, lines, stats); },
        [&] {
          last = supervised_run(setup, lines, stats, round++);
          growth.push_back(static_cast<double>(last.growth_kib));
          return last.seconds;
        }});
    if (medians.empty()) return 1;
    const double direct = medians[0], supervised = medians[1];
    fmt::print("-- {}\n", stats ? "every line a statistics change" : "plain lines");
    fmt::print("core writing to a file     {:.3f} s (median of {})\n", direct, rounds);
    fmt::print("supervised by the launcher {:.3f} s (median of {}; {} process-log batches, {} lines)\n",
               supervised, rounds, last.sink->batches, last.sink->lines);
    fmt::print("ratio                      {:.2f} (goal: 1.2 or less)\n", supervised / direct);
    if (stats) fmt::print("statistics written         {} times\n", last.sink->stats);
    fmt::print("memory growth (resident)   {:.0f} KiB (median)\n", velmo::bench::median(growth));
    velmo::bench::print_row(stats ? "supervision of a million statistics lines / writing them to a file"
                                  : "supervision of a million plain lines / writing them to a file",
                            supervised / direct, 1.2);
  }
  return 0;
}
