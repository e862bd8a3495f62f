// A core that writes one million lines, supervised by the launcher (every line through the
// pumps, the line steps, launcher.log and process-log batches to a sink that serialises and
// keeps each payload's size), against the same core writing the lines straight into a file.
// Prints both times, their ratio (goal: under 1.5) and the launcher's peak memory growth.
//   bench_supervision [lines]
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
  }
  std::size_t batches = 0, lines = 0, bytes = 0;
};

// Peak resident memory of this process so far, in KiB.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

double seconds_since(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

void script(const fs::path& core_folder, long long lines, const fs::path& to) {
  nlohmann::json j = {{"lines", lines}};
  if (!to.empty()) j["to"] = to.string();
  std::ofstream(core_folder / "fake-flood.json") << j.dump();
}

}  // namespace

int main(int argc, char** argv) {
  const long long lines = argc > 1 ? std::stoll(argv[1]) : 1'000'000;
  velmo::test::TempDir dir;
  const fs::path core = dir / "core";
  const fs::path exe = velmo::test::install_fake("fake_flood", core, "taverin.exe");
  dir.write("game/game_scarlett_master.exe", "game");
  fs::create_directories(dir / "data");
  velmo::platform::set_env("TAVERIN_NV_PROFILE", "0");  // measure the run, not the heap check

  // The same core writing straight into a file.
  script(core, lines, dir / "direct.txt");
  velmo::platform::ChildSpec spec;
  spec.program = exe;
  spec.args = {"run"};
  spec.working_dir = core;
  spec.capture_output = false;
  auto start = SteadyClock::now();
  velmo::platform::Child child;
  int code = 0;
  std::string text;
  if (!velmo::platform::Child::spawn(spec, child, code, text)) {
    fmt::print(stderr, "could not start the fake core: {}\n", text);
    return 1;
  }
  child.wait();
  const double direct = seconds_since(start);

  // Supervised by the launcher.
  script(core, lines, {});
  velmo::Config config;
  config.paths.gameDir = (dir / "game").string();
  config.paths.taverinExe = exe.string();
  config.paths.dataDir = (dir / "data").string();
  config.paths.cacheDir = (dir / "cache").string();
  auto state = velmo::Launcher::create(dir / "launcher");
  auto sink = std::make_shared<SizeRecordingSink>();
  velmo::SessionHooks hooks;
  hooks.ensure_gpu_preference = [](const fs::path&) { return false; };
  const long before = peak_kib();
  start = SteadyClock::now();
  auto started = velmo::start_process(state, velmo::App{sink}, config, velmo::Kind::play, {}, false,
                                      hooks);
  if (!started) {
    fmt::print(stderr, "start_process: {}\n", started.error().text());
    return 1;
  }
  while (velmo::operation_running(*state.process)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double supervised = seconds_since(start);
  const long after = peak_kib();

  fmt::print("lines                      {}\n", lines);
  fmt::print("core writing to a file     {:.3f} s\n", direct);
  fmt::print("supervised by the launcher {:.3f} s ({} process-log batches, {} lines)\n",
             supervised, sink->batches, sink->lines);
  fmt::print("ratio                      {:.2f} (goal: under 1.5)\n", supervised / direct);
  fmt::print("peak memory growth         {} KiB\n", after - before);
  return 0;
}
