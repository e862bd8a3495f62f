// The full game-files check over a generated game folder of 108 files, about 2 GiB (four large
// ones of 500 MiB, the rest from a few KiB to a few MiB), against openssl dgst -sha256 over the
// same files, one file per process, one at a time (xargs -P 1) and on every core (xargs -P
// <cores>), the three in alternation. openssl uses the processor's SHA instructions, as the check
// does (Debian's sha256sum does not, and would flatter it). The page cache is warmed first for
// all three, so each reads from memory: what is measured is the hashing and the check's own
// work, not the disk. Goal: at most 1.1 times openssl on every core.
//   bench_game_files [rounds]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/diagnostics_commands.hpp"
#include "main/file_digest.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

#include "spread.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

using velmo::bench::median;

void write_file(const fs::path& p, std::uint64_t size, std::uint32_t seed) {
  fs::create_directories(p.parent_path());
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + seed * 7) % 251);
  std::ofstream out(p, std::ios::binary);
  for (std::uint64_t left = size; left > 0;) {
    auto n = static_cast<size_t>(std::min<std::uint64_t>(left, block.size()));
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

// Reads every file once, so all three measurements start from the page cache.
void warm(const std::vector<fs::path>& files) {
  std::vector<char> buffer(4 << 20);
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  velmo::test::TempDir dir;
  const fs::path game = dir / "game";

  std::vector<std::pair<std::string, std::uint64_t>> layout;
  for (int i = 0; i < 4; ++i) layout.emplace_back(fmt::format("Content/pack{}.bin", i), 500ull << 20);
  for (int i = 0; i < 104; ++i) {
    layout.emplace_back(fmt::format("Content/sub{}/file{:03}.dat", i % 8, i), (4096ull << (i % 11)) + 17 * i);
  }
  std::uint64_t total = 0;
  velmo::GameFiles entries;
  std::vector<fs::path> files;
  const std::atomic<bool> never{false};
  for (size_t i = 0; i < layout.size(); ++i) {
    const auto& [name, size] = layout[i];
    fs::path p = velmo::game_file_path(game, name);
    write_file(p, size, static_cast<std::uint32_t>(i));
    auto digest = velmo::sha256_file_cancellable(p, never);
    entries.push_back({name, size, **digest});
    files.push_back(p);
    total += size;
  }
  const fs::path list = dir / "files.txt";
  {
    std::ofstream out(list, std::ios::binary);
    for (const auto& f : files) out << f.string() << '\0';
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

  velmo::Launcher state = velmo::Launcher::create(dir / "data");
  velmo::Config config;
  config.paths.gameDir = game.string();
  velmo::App app;  // no window: the events go nowhere

  std::vector<double> check, serial, parallel;
  for (int r = 0; r < rounds; ++r) {
    warm(files);
    auto t0 = Clock::now();
    auto result = velmo::diagnostics::check_game_files(app, state, config, entries);
    auto t1 = Clock::now();
    if (!result || (*result)["state"] != "ok") {
      std::fprintf(stderr, "the check did not pass: %s\n",
                   result ? result->dump().c_str() : result.error().text().c_str());
      return 1;
    }
    check.push_back(seconds(t1 - t0));

    warm(files);
    auto t2 = Clock::now();
    auto one = velmo::platform::run_capture(
        "xargs", {"-0", "-a", list.string(), "-n", "1", "-P", "1", "openssl", "dgst", "-sha256"});
    auto t3 = Clock::now();
    warm(files);
    auto t4 = Clock::now();
    auto many = velmo::platform::run_capture(
        "xargs", {"-0", "-a", list.string(), "-n", "1", "-P", std::to_string(cores), "openssl", "dgst", "-sha256"});
    auto t5 = Clock::now();
    if (!one || !many || std::count(one->begin(), one->end(), '\n') != 108 ||
        std::count(many->begin(), many->end(), '\n') != 108) {
      std::fprintf(stderr, "openssl did not hash the 108 files\n");
      return 1;
    }
    serial.push_back(seconds(t3 - t2));
    parallel.push_back(seconds(t5 - t4));
  }

  double c = median(check), s = median(serial), p = median(parallel);
  std::printf("game folder: %zu files, %.2f GiB; page cache warmed before each of the three\n", files.size(),
              static_cast<double>(total) / (1ull << 30));
  std::printf("%s\n", velmo::bench::machine_load().c_str());
  std::printf("check_game_files (SHA-256 of every file, %u cores): %.2f s (median of %d)\n", cores, c, rounds);
  std::printf("xargs -P 1 -n 1 openssl dgst -sha256:           %.2f s\n", s);
  std::printf("xargs -P %u -n 1 openssl dgst -sha256:          %.2f s\n", cores, p);
  std::printf("ratio check / openssl -P 1: %.2f\n", c / s);
  std::printf("ratio check / openssl -P %u: %.2f (goal: 1.1 or less)\n", cores, c / p);
  velmo::bench::print_row("full game-files check / xargs -P$(nproc) -n 1 openssl dgst -sha256", c / p, 1.1);
  return 0;
}
