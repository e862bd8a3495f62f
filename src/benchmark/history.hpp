// The runs kept in the launcher's `benchmarks` folder, newest first, with how each ended.
#pragma once

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace velmo::benchmark {

using Json = nlohmann::ordered_json;

// One run folder's entry, or nothing when its `velmo.json` cannot be read or its name is not
// text. `active`: a request is being worked, so "running" is believed.
std::optional<Json> read_history_entry(const std::filesystem::path& run_folder, bool active);
// `active` and the `runs`; never an error.
Json benchmark_history(const std::filesystem::path& data_folder, bool active);

}  // namespace velmo::benchmark
