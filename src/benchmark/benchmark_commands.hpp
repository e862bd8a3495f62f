// The command bodies of the benchmark. The run polls `BenchmarkFlags::stop` (set by
// stop_benchmark and by the window's close request), clears it and sets `running` when it
// starts, and clears `running` when it ends.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "settings/config.hpp"

namespace velmo::benchmark {

using Json = nlohmann::ordered_json;

// The history record; reports `running` as an active run. It has no failure.
Json benchmark_history(const Launcher& state);
// A benchmark request as it arrives: a JSON object or array, read by the benchmark itself.
struct BenchmarkRequest {
  Json value;
};

// Try-locks the operation lock for the whole run; refuses while a core operation or a
// game-files check runs and while the shaders are not prepared. `request` is an object or an
// array in field order.
Status start_benchmark(Launcher state, const Config& config, const BenchmarkRequest& request);
// Refuses images under 8 bytes, over 16 MiB or without the PNG signature; asks where to save.
// True when saved, false when the player cancelled.
Result<bool> save_benchmark_report(const App& app, const std::vector<std::uint8_t>& png);

}  // namespace velmo::benchmark
