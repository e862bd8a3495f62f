// The save games on a large PC. find_saves over a generated home of 40,000 folders (40 × 40 × 25
// below Documents) with one saves folder in it, against find walking the same tree to the same
// depth; then importing a saves folder of 2 GiB against cp -r of the same folder. Each pair in
// alternation, and the import and the copy with sync between them, so neither pays for the
// other's writes still on their way to the disk.
//   bench_saves [rounds] [import MiB]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pcsetup/save_commands.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

#include "spread.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using velmo::bench::median;

void make_tree(const fs::path& top) {
  for (int a = 0; a < 40; ++a) {
    for (int b = 0; b < 40; ++b) {
      for (int c = 0; c < 25; ++c) {
        fs::create_directories(top / fmt::format("a{}", a) / fmt::format("b{}", b) / fmt::format("c{}", c));
      }
    }
  }
}

// A saves folder of `mib` MiB: slots of 16 files of 1 MiB in one revision each.
void make_saves(const fs::path& saves, std::uint64_t mib) {
  std::string block(1 << 20, 'x');
  for (std::uint64_t i = 0; i < mib; ++i) {
    fs::path rev = saves / "user" / "1" / fmt::format("SARC{}", i / 16) / "v1";
    fs::create_directories(rev);
    std::ofstream(rev / fmt::format("{}", i % 16), std::ios::binary) << block;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::uint64_t import_mib = argc > 2 ? std::stoull(argv[2]) : 2048;
  velmo::test::TempDir dir;
  fs::path home = dir / "home";
  make_tree(home / "Documents");
  make_saves(home / "Documents" / "a3" / "b3" / "7952987A" / "saves", 1);

  velmo::Machine m;
  m.user_folder = [&] { return std::optional<fs::path>(home); };
  velmo::Launcher state = velmo::Launcher::create(dir / "launcher");

  std::vector<double> search, find;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    auto found = velmo::pcsetup::find_saves(state, dir / "data", std::nullopt, std::nullopt, m);
    auto t1 = Clock::now();
    if (found.size() != 1) {
      std::fprintf(stderr, "find_saves answered %zu folders\n", found.size());
      return 1;
    }
    search.push_back(ms(t1 - t0));
    auto t2 = Clock::now();
    auto out = velmo::platform::run_capture("find", {(home / "Documents").string(), "-maxdepth", "4", "-type", "d"});
    find.push_back(ms(Clock::now() - t2));
    if (!out) return 1;
  }
  double s = median(search), f = median(find);
  std::printf("find_saves over 40,000 folders:    %.1f ms (median of %d)\n", s, rounds);
  std::printf("find over the same tree and depth: %.1f ms (median of %d)\n", f, rounds);
  std::printf("ratio find_saves / find: %.2f\n", s / f);

  fs::path source = dir / "big" / "7952987A" / "saves";
  make_saves(source, import_mib);
  auto sync = [] { (void)velmo::platform::run_capture("sync", {}); };
  int round = 0;
  std::string failure;
  auto medians = velmo::bench::alternate(std::min(rounds, 3), {
      [&] {
        const fs::path data = dir / fmt::format("data-{}", round);
        sync();
        auto t0 = Clock::now();
        auto imported = velmo::pcsetup::import_saves(state, dir / "big", data);
        double took = ms(Clock::now() - t0);
        if (!imported) failure = imported.error().text();
        fs::remove_all(data);
        return imported ? took : -1.0;
      },
      [&] {
        const fs::path copy = dir / fmt::format("cp-copy-{}", round++);
        sync();
        auto t0 = Clock::now();
        auto cp = velmo::platform::run_capture("cp", {"-r", source.string(), copy.string()});
        double took = ms(Clock::now() - t0);
        if (!cp) failure = "cp could not copy the saves";
        fs::remove_all(copy);
        return cp ? took : -1.0;
      }});
  if (medians.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  std::printf("%s\n", velmo::bench::machine_load().c_str());
  std::printf("import of %llu MiB: %.0f ms; cp -r of the same: %.0f ms (medians of %d); ratio %.2f\n",
              static_cast<unsigned long long>(import_mib), medians[0], medians[1], std::min(rounds, 3),
              medians[0] / medians[1]);
  return 0;
}
