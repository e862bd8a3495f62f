// bootstrap on a launcher without a configuration file and a large home folder: a generated
// tree of exactly 40,000 folders below Documents (itself included; three levels of 40, 40 and
// about 24) with no game in it, so the discovery walk visits and lists every one of them, its
// visit limit. Against find reading the same folders to the same depth (the walk lists folders
// of depth 0 to 3, so it sees entries down to depth 4), the two in alternation; goal: the walk
// takes no longer than find.
// Then bootstrap with a configuration file and a small home, once with the real probe of where
// the launcher runs (executable, drives from the mount table with their space, temporary and
// synchronised folders, the files beside it) and once with a location probed beforehand, in
// the same run: what the self-install state adds to the first command of the page.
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

#include "spread.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using velmo::bench::median;

// `total` folders in all, `top` included, filled level by level as a walk meets them.
size_t make_tree(const fs::path& top, size_t total) {
  constexpr int kA = 40, kB = 40;
  fs::create_directories(top);
  size_t folders = 1 + kA + kA * kB;
  for (int a = 0; a < kA; ++a) {
    for (int b = 0; b < kB; ++b) fs::create_directories(top / fmt::format("a{}", a) / fmt::format("b{}", b));
  }
  // The last level spread evenly over the folders above it.
  const size_t parents = kA * kB, rest = total - folders;
  for (size_t p = 0; p < parents; ++p) {
    fs::path parent = top / fmt::format("a{}", p / kB) / fmt::format("b{}", p % kB);
    size_t here = rest / parents + (p < rest % parents ? 1 : 0);
    for (size_t c = 0; c < here; ++c) fs::create_directories(parent / fmt::format("c{}", c));
    folders += here;
  }
  return folders;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  velmo::test::TempDir dir;
  fs::path home = dir / "home";
  size_t made = make_tree(home / "Documents", velmo::WALK_FOLDER_LIMIT);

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
        state, m, [](const std::string&) { return velmo::selfinstall::to_json_value(velmo::selfinstall::skip_status()); });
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

  // With a configuration file and a home of a few folders: the probe's share becomes visible.
  fs::path small_home = dir / "small-home";
  fs::create_directories(small_home / "Documents");
  velmo::Machine small = m;
  small.user_folder = [&] { return std::optional<fs::path>(small_home); };
  velmo::Launcher configured = velmo::Launcher::create(dir / "configured");
  fs::create_directories(dir / "configured");
  {
    velmo::Config config = velmo::default_config(dir / "configured", small);
    config.paths.gameDir = (dir / "game").string();
    if (auto written = velmo::write_config(config, dir / "configured"); !written) {
      std::fprintf(stderr, "the configuration could not be written: %s\n", written.error().text().c_str());
      return 1;
    }
  }
  auto fixed_location = velmo::selfinstall::probe_launcher_location("");
  if (!fixed_location) {
    std::fprintf(stderr, "the launcher's location could not be probed\n");
    return 1;
  }
  const velmo::settings::SelfInstallAnswer real_probe = [](const std::string& install_dir) {
    return velmo::selfinstall::self_install_answer(install_dir);
  };
  const velmo::settings::SelfInstallAnswer fixed_probe = [&](const std::string&) {
    return velmo::selfinstall::to_json_value(velmo::selfinstall::self_install_status(*fixed_location));
  };
  const int probe_rounds = rounds * 40;
  std::vector<double> with_probe, with_fixed;
  for (int i = 0; i < probe_rounds; ++i) {
    for (auto* answer : {&real_probe, &fixed_probe}) {
      auto t0 = Clock::now();
      auto info = velmo::settings::bootstrap_info(configured, small, *answer);
      auto t1 = Clock::now();
      if (!info["selfInstall"].contains("state") || !info["notice"].is_null()) {
        std::fprintf(stderr, "bootstrap answered %s\n", info["notice"].dump().c_str());
        return 1;
      }
      (answer == &real_probe ? with_probe : with_fixed).push_back(ms(t1 - t0));
    }
  }

  double b = median(boot), f = median(find);
  std::printf("%s\n", velmo::bench::machine_load().c_str());
  std::printf("tree: %zu folders, the walk's visit limit; find lists %zu folders to depth 4\n", made,
              found_lines);
  std::printf("bootstrap (no file, discovery to the visit limit): %.1f ms (median of %d)\n", b, rounds);
  std::printf("find over the same tree and depth:                %.1f ms (median of %d)\n", f, rounds);
  std::printf("ratio bootstrap / find: %.2f (goal: 1.0 or less)\n", b / f);
  velmo::bench::print_row("bootstrap's discovery of 40,000 folders / find", b / f, 1.0);
  double rp = median(with_probe), fp = median(with_fixed);
  std::printf("bootstrap with a configuration, real location probe (%zu drives): %.3f ms (median of %d)\n",
              fixed_location->drives.size(), rp, probe_rounds);
  std::printf("bootstrap with a configuration, location fixed beforehand:   %.3f ms (median of %d)\n", fp,
              probe_rounds);
  std::printf("the probe adds %.3f ms (ratio %.2f)\n", rp - fp, rp / fp);
  return 0;
}
