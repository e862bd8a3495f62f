// The records a benchmark run leaves: `velmo.json`, which the launcher writes into every run
// folder, and `run.json`, the benchmark tool's report in a subfolder of it. Both are read
// strictly: a known key given twice, a missing required key or a value of the wrong kind make
// the whole record unreadable.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmo::benchmark {

using Json = nlohmann::ordered_json;

struct Variant {
  std::string resolution;
  std::string profile;
  std::string upscaler;
  std::string upscalerMode;
  std::string textureDetail;
};

// The argument of start_benchmark.
struct Request {
  std::string track;
  std::uint64_t repeats = 0;
  bool warmup = false;
  bool uncapped = false;
  std::string note;
  std::vector<Variant> variants;
};

struct Metadata {
  std::string batch;
  std::uint64_t variant = 0;
  std::uint64_t repeat = 0;
  bool warmup = false;
  bool warmed = false;
  std::uint64_t started = 0;
  std::optional<std::uint64_t> duration;
  std::string track;
  std::string note;
  std::string status;
  std::optional<std::string> message;
  std::map<std::string, std::string> settings;
  std::string velmo;
  std::string nevrel;
  std::optional<std::string> adapter;
};

struct Summary {
  double fps_mean = 0;
  double frametime_p95_ms = 0;
  double frametime_p99_ms = 0;
};

struct Pass {
  std::string name;
  std::optional<Summary> summary;
};

struct Report {
  std::string status;
  std::optional<std::string> reason;
  std::string track_sha256;
  std::optional<Summary> summary;
  std::vector<Pass> passes;
};

// The request as the page sent it (already parsed by the bridge), or the reader's message.
std::expected<Request, std::string> decode_request(const nlohmann::ordered_json& value);

// The record, or the reader's message.
std::optional<Metadata> parse_metadata(std::string_view bytes, std::string* message = nullptr);
std::optional<Report> parse_report(std::string_view bytes, std::string* message = nullptr);
// The report at this path; nothing when it cannot be read or parsed.
std::optional<Report> read_run_report(const std::filesystem::path& file);
struct FoundReport {
  Report report;
  std::filesystem::path folder;  // the subfolder that holds it, with the tool's other files
};
// The first readable `run.json` in a subfolder of the run folder (links are not folders).
std::optional<FoundReport> find_run_report(const std::filesystem::path& run_folder);

// The record's fields in their order, as the history and `velmo.json` write them.
Json metadata_json(const Metadata& m);
Json summary_json(const std::optional<Summary>& s);
Json pass_json(const Pass& p);

}  // namespace velmo::benchmark
