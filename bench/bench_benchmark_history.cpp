// The benchmark history of a player who kept every run: benchmark_history over 2,000 run folders,
// each with its record and its tool's report, as the page polls it every 2.5 s on the command
// thread; against reading the same files' bytes without parsing them, in the same run.
//   bench_benchmark_history [rounds] [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "benchmark/history.hpp"
#include "spread.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Fills a temporary folder with generated runs, then times two passes over it in each round.
// record and report build the JSON text, write stores it, and main does all of this before any
// clock starts. Each round first times benchmark_history, then read_bytes over the same files, and
// ms turns both spans into samples whose medians give the ratio. The exit status tells whether the
// last history listed each generated run.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the next step can read it.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Fifteen consecutive indices make one series, and as 3 and 5 share no factor, each variant meets
// each repeat once in it: i = 17 gives series-1, variant 2, repeat 3. Starts lie 90 s apart,
// longer than the 61 s duration, so runs never overlap.
std::string record(int i) {
  return fmt::format(
      R"({{"batch":"series-{}","variant":{},"repeat":{},"warmup":false,"warmed":true,"started":{},)"
      R"("duration":61,"track":"nevrel-reference","note":"","status":"complete","message":null,)"
      R"("settings":{{"resolution":"2560x1440","preset":"series-x","upscaler":"dlss","upscale_mode":"quality"}},)"
      R"("velmo":"2.1.4","nevrel":"0.7.2","adapter":"NVIDIA GeForce RTX 4070"}})",
      i / 15, i % 3, i % 5 + 1, 1767225600 + i * 90);
}

std::string report(int i) {
  std::string passes;
  for (int p = 0; p < 4; ++p) {
    passes += fmt::format(R"({}{{"name":"pass-{}","summary":{{"fps_mean":{}.5,"frametime_p95_ms":11.2,)"
                          R"("frametime_p99_ms":14.8}}}})",
                          p ? "," : "", p, 80 + (i + p) % 40);
  }
  // The index, padded to 64 hex digits, gives each run its own track hash. Rates wrap within 80 to
  // 119: i = 39 has 119.4 in the summary and 119.5, 80.5, 81.5 and 82.5 in its passes.
  return fmt::format(R"({{"status":"complete","track":{{"sha256":"{:064x}"}},"summary":{{"fps_mean":{}.4,)"
                     R"("frametime_p95_ms":11.2,"frametime_p99_ms":14.8}},"passes":[{}]}})",
                     i, 80 + i % 40, passes);
}

// The floor: every run folder listed and both of its files read whole.
std::size_t read_bytes(const fs::path& benchmarks) {
  std::size_t total = 0;
  for (const auto& entry : fs::directory_iterator(benchmarks)) {
    for (const char* name : {"velmo.json", "out/run.json"}) {
      // A file that does not open adds zero bytes here.
      std::ifstream in(entry.path() / name, std::ios::binary);
      std::string bytes{std::istreambuf_iterator<char>(in), {}};
      total += bytes.size();
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  velmo::test::TempDir dir;
  const fs::path benchmarks = dir / "benchmarks";
  for (int i = 0; i < runs; ++i) {
    const fs::path run = benchmarks / fmt::format("run-{:06}", i);
    write(run / "velmo.json", record(i));
    write(run / "out" / "run.json", report(i));
  }

  std::vector<double> history, floor;
  std::size_t listed = 0, bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    // The temporary answer is also destroyed before the clock is read again, so freeing it counts
    // towards the time.
    listed = velmo::benchmark::benchmark_history(dir.path(), false).at("runs").size();
    history.push_back(ms(Clock::now() - t0));
    t0 = Clock::now();
    bytes = read_bytes(benchmarks);
    floor.push_back(ms(Clock::now() - t0));
  }
  const auto h = velmo::bench::spread(history), f = velmo::bench::spread(floor);
  std::printf("benchmark_history over %d run folders (%zu listed), median of %d rounds\n", runs, listed, rounds);
  std::printf("  benchmark_history   %8.2f ms  (%.2f..%.2f)\n", h.median, h.min, h.max);
  std::printf("  reading the bytes   %8.2f ms  (%.2f..%.2f), %zu bytes\n", f.median, f.min, f.max, bytes);
  // Milliseconds over 2,500 ms, times 100, is a division by 25: a median of 50 ms is 2.0%.
  std::printf("  ratio %.2f; one poll every 2.5 s spends %.1f%% of the command thread\n", h.median / f.median,
              h.median / 25.0);
  return listed == static_cast<std::size_t>(runs) ? 0 : 1;
}
