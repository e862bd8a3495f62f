// The benchmark history, built again from the run folders on every call: the page polls it while
// a benchmark runs, and nothing is cached between calls.
#include <algorithm>
#include <system_error>

#include "benchmark/benchmark_commands.hpp"
#include "benchmark/history.hpp"
#include "benchmark/records.hpp"
#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "platform/file.hpp"

namespace velmo::benchmark {
namespace fs = std::filesystem;

std::optional<Json> read_history_entry(const fs::path& run_folder, bool active) {
  auto bytes = read_file_bytes(run_folder / "velmo.json");
  if (!bytes) return std::nullopt;
  auto meta = parse_metadata(*bytes);
  if (!meta) return std::nullopt;
  auto found = find_run_report(run_folder);
  const Report* report = found ? &found->report : nullptr;
  // A run that says it is running while no request is worked was cut off.
  if (!active && meta->status == "running") meta->status = "interrupted";
  std::string id = path_text(run_folder.filename());
  if (id.empty() || !is_valid_utf8(id)) return std::nullopt;

  Json run;
  run["id"] = id;
  Json fields = metadata_json(*meta);
  for (auto& [key, value] : fields.items()) run[key] = std::move(value);
  run["trackHash"] = report ? Json(report->track_sha256) : Json(nullptr);
  run["summary"] = report ? summary_json(report->summary) : Json(nullptr);
  Json passes = Json::array();
  if (report) {
    for (const auto& p : report->passes) passes.push_back(pass_json(p));
  }
  run["passes"] = std::move(passes);
  return run;
}

Json benchmark_history(const fs::path& data_folder, bool active) {
  std::vector<Json> runs;
  std::error_code ec;
  fs::directory_iterator it(data_folder / "benchmarks", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    platform::EntryInfo info;
    if (platform::entry_info(it->path(), info) || info.kind != platform::EntryInfo::Kind::folder) continue;
    if (auto run = read_history_entry(it->path(), active)) runs.push_back(std::move(*run));
  }
  // Newest first; in the same second the greater id (bytes of its text) first.
  std::stable_sort(runs.begin(), runs.end(), [](const Json& a, const Json& b) {
    auto sa = a["started"].get<std::uint64_t>(), sb = b["started"].get<std::uint64_t>();
    if (sa != sb) return sa > sb;
    return a["id"].get_ref<const std::string&>() > b["id"].get_ref<const std::string&>();
  });
  Json answer;
  answer["active"] = active;
  answer["runs"] = Json(std::move(runs));
  return answer;
}

Json benchmark_history(const Launcher& state) {
  return benchmark_history(state.data_folder, state.benchmark->running.load(std::memory_order_relaxed) != 0);
}

}  // namespace velmo::benchmark
