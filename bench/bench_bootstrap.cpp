// bootstrap on a launcher without a configuration file and a large home folder: a generated
// tree of 40,000 folders (40 × 40 × 25 below Documents) with no game in it, so the discovery
// walk runs to its visit limit. Against find walking the same tree to the same depth (the walk
// lists folders of depth 0 to 3, so it sees entries down to depth 4), in the same run.
//   bench_bootstrap [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/process.hpp"
#include "selfinstall/selfinstall_commands.hpp"
#include "settings/config_file.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

size_t make_tree(const fs::path& top) {
  size_t folders = 0;
  for (int a = 0; a < 40; ++a) {
    for (int b = 0; b < 40; ++b) {
      for (int c = 0; c < 25; ++c) {
        fs::create_directories(top / fmt::format("a{}", a) / fmt::format("b{}", b) / fmt::format("c{}", c));
        ++folders;
      }
    }
  }
  return folders;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  velmo::test::TempDir dir;
  fs::path home = dir / "home";
  size_t made = make_tree(home / "Documents");

  velmo::Machine m;
  m.env = [](const std::string&) { return std::optional<std::string>(); };
  m.working_folder = [&] { return std::optional<fs::path>(dir / "work"); };
  m.executable = [&] { return std::optional<fs::path>(dir / "launcher" / "velmo.exe"); };
  m.user_folder = [&] { return std::optional<fs::path>(home); };
  m.drives = [] { return velmo::DriveRoots{}; };
  m.vram_bytes = [] { return std::optional<std::uint64_t>(8ull << 30); };
  velmo::Launcher state = velmo::Launcher::create(dir / "data");

  std::vector<double> boot, find;
  size_t found_lines = 0;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    auto info = velmo::settings::bootstrap_info(
        state, m, velmo::selfinstall::to_json_value(velmo::selfinstall::skip_status()));
    auto t1 = Clock::now();
    if (info["definitions"].size() != 114) {
      std::fprintf(stderr, "bootstrap answered %zu definitions\n", info["definitions"].size());
      return 1;
    }
    boot.push_back(ms(t1 - t0));

    auto t2 = Clock::now();
    auto out = velmo::platform::run_capture(
        "find", {(home / "Documents").string(), "-maxdepth", "4", "-type", "d"});
    auto t3 = Clock::now();
    if (!out) {
      std::fprintf(stderr, "find could not start\n");
      return 1;
    }
    found_lines = static_cast<size_t>(std::count(out->begin(), out->end(), '\n'));
    find.push_back(ms(t3 - t2));
  }

  double b = median(boot), f = median(find);
  std::printf("tree: %zu leaf folders, find lists %zu folders to depth 4\n", made, found_lines);
  std::printf("bootstrap (no file, discovery to the visit limit): %.1f ms (median of %d)\n", b, rounds);
  std::printf("find over the same tree and depth:                %.1f ms (median of %d)\n", f, rounds);
  std::printf("ratio bootstrap / find: %.2f\n", b / f);
  return 0;
}
