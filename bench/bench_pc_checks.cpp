// The PC checks with the fake core as the core, against the one child process they start on
// this system (the core's heap check), run alone in the same run. The launcher's own part of a
// check (probe, process scan, registry stand-in, game files, free space) should be small.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "main/hardware_probe.hpp"
#include "pcsetup/pc_checks.hpp"
#include "platform/registry.hpp"
#include "process/gpu_preference.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
constexpr int kRounds = 15;

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  using namespace velmo;
  test::TempDir dir;
  platform::set_registry_store_folder(dir.path());
  auto core = test::install_fake("fake_core", dir.path() / "core", "taverin.exe");
  Config config;
  config.paths.taverinExe = core.string();
  config.paths.gameDir = (dir / "game").string();
  config.paths.cacheDir = (dir / "cache").string();

  pcsetup::CheckEnv env = pcsetup::live_check_env();
  // An NVIDIA card whatever this machine has, so the heap check runs as on a player's PC.
  auto probe = env.probe();
  probe.vendor_id = kVendorNvidia;
  if (probe.gpu.empty()) probe.gpu = "NVIDIA GeForce RTX 4070";
  probe.vram_gib = 12;
  env.probe = [probe] { return probe; };

  std::vector<double> checks, children;
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = Clock::now();
    auto rows = pcsetup::run_pc_checks(config, core.parent_path(), "series-x", "default", env);
    auto t1 = Clock::now();
    auto code = nv_profile_check(core, core.parent_path());
    auto t2 = Clock::now();
    if (rows.empty() || !code) {
      std::fprintf(stderr, "the checks or the core's heap check did not run\n");
      return 1;
    }
    checks.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    children.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  double all = median_ms(checks), child = median_ms(children);
  fmt::print("pc_checks, median of {} rounds: {:.1f} ms\n", kRounds, all);
  fmt::print("the core's heap check alone:    {:.1f} ms\n", child);
  fmt::print("launcher's own part: {:.1f} ms; pc_checks / child = {:.2f}\n", all - child, all / child);
  return 0;
}
