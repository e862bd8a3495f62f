// A benchmark request worked to its end: the guards, then the tool once per plan and repeat,
// each run in a run folder of its own under the data folder's `benchmarks`, with its record
// `velmo.json` written before and after it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "benchmark/records.hpp"
#include "benchmark/tool_install.hpp"
#include "benchmark/tool_supervision.hpp"
#include "benchmark/tracks.hpp"
#include "main/error.hpp"
#include "main/launcher_state.hpp"
#include "process/shader_state.hpp"
#include "settings/config.hpp"

namespace velmo::benchmark {

inline constexpr std::string_view kNevrelVersion = "0.7.2";

// What the request reads of the outside world; tests bring their own.
struct BenchmarkSeams {
  std::span<const TrackRow> tracks = benchmark_tracks();
  ToolSource tool_source;
  HardwareProbe probe = probe_hardware;
  std::chrono::milliseconds poll = kToolPoll;
};

// Refuses while another long operation, the game or a game-files check runs, and while the
// shaders are not prepared; otherwise clears the stop request and runs the request with the
// running flag set.
Status start_benchmark_job(Launcher state, const Config& config, const Request& request,
                           const BenchmarkSeams& seams = {});
Status run_benchmark(const std::filesystem::path& data_folder, const Config& config,
                     const Request& request, const BenchmarkFlags& flags,
                     const BenchmarkSeams& seams = {});

// The graphics adapter named in the tool's log: the rest of the first line that starts with
// "gpu" and twelve spaces and holds "(vendor ".
std::optional<std::string> read_adapter_line(const std::filesystem::path& file);
// Whole seconds since 1970; 0 for a clock set before it.
std::uint64_t unix_now_secs();
Status write_run_metadata(const std::filesystem::path& run_folder, const Metadata& metadata);

}  // namespace velmo::benchmark
