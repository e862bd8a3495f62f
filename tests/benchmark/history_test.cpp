/*
 * Writes run folders by hand into a temporary directory and checks what benchmark_history lists
 * from them. One set of files is read twice, first with no benchmark active and then with one, to
 * show that the flag alone changes how an unfinished run is reported.
 */
#include "benchmark/history.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace velmo::benchmark {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Builds a full record in which only the start time and the status vary, so the order and status
// checks rest on those two.
std::string meta(std::uint64_t started, const std::string& status) {
  return R"({"batch":"s","variant":0,"repeat":1,"warmup":false,"warmed":false,"started":)" + std::to_string(started) +
         R"(,"duration":null,"track":"docks","note":"","status":")" + status +
         R"(","message":null,"settings":{},"velmo":"2.1.4","nevrel":"0.7.2","adapter":null})";
}

std::vector<std::string> ids(const Json& history) {
  std::vector<std::string> out;
  for (const auto& r : history.at("runs")) out.push_back(r.at("id").get<std::string>());
  return out;
}

TEST(BenchmarkHistory, ListsReadableRunsNewestFirstWithTheirReports) {
  TempDir dir;
  // With no benchmarks folder yet, the answer is an empty list and not an error.
  EXPECT_EQ(benchmark_history(dir.path(), false).dump(), R"({"active":false,"runs":[]})");

  // Three runs share the start time 100, so their order must come from the id.
  dir.write("benchmarks/run-a00000/velmo.json", meta(100, "complete"));
  dir.write("benchmarks/run-a00001/velmo.json", meta(100, "complete"));
  dir.write("benchmarks/run-b00000/velmo.json", meta(100, "running"));
  dir.write("benchmarks/run-old000/velmo.json", meta(50, "failed"));
  dir.write("benchmarks/run-a00001/out/run.json",
            R"({"status":"complete","track":{"sha256":"ab"},"summary":{"fps_mean":60,"frametime_p95_ms":1,)"
            R"("frametime_p99_ms":2},"passes":[{"name":"p","summary":null}]})");
  dir.write("benchmarks/run-broken/velmo.json", R"({"batch":"s"})");  // lacks required keys
  fs::create_directories(dir / "benchmarks/series-1");                // a series folder: no record
  // Its start time of 999 would put it first if it were counted.
  dir.write("benchmarks/stray.json", meta(999, "complete"));         // a file is no run
#ifndef _WIN32  // making a folder link needs a privilege there
  // The link leads to a readable run, which must not be listed a second time.
  fs::create_directory_symlink(dir / "benchmarks/run-a00000", dir / "benchmarks/run-link");
#endif

  auto idle = benchmark_history(dir.path(), false);
  // Newest first, and equal times by descending id: b00000, a00001, a00000, then the run started
  // at 50.
  EXPECT_EQ(ids(idle), (std::vector<std::string>{"run-b00000", "run-a00001", "run-a00000", "run-old000"}));
  EXPECT_EQ(idle["runs"][0]["status"], "interrupted");  // cut off: nothing is being worked
  const Json& reported = idle["runs"][1];
  EXPECT_EQ(reported["trackHash"], "ab");
  EXPECT_EQ(reported["summary"]["fps_mean"], 60.0);
  EXPECT_EQ(reported["passes"].dump(), R"([{"name":"p","summary":null}])");
  // This run has no out/run.json, so the report's fields are still present, as null or an empty
  // array.
  const Json& bare = idle["runs"][2];
  EXPECT_EQ(bare["trackHash"], nullptr);
  EXPECT_EQ(bare["summary"], nullptr);
  EXPECT_EQ(bare["passes"], Json::array());
  // The record's keys in order, between the id and the report's fields.
  std::vector<std::string> keys;
  for (auto& [k, v] : bare.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "batch", "variant", "repeat", "warmup", "warmed", "started",
                                            "duration", "track", "note", "status", "message", "settings", "velmo",
                                            "nevrel", "adapter", "trackHash", "summary", "passes"}));

  auto busy = benchmark_history(dir.path(), true);
  EXPECT_EQ(busy["active"], true);
  // The same file on disk now keeps its "running" status.
  EXPECT_EQ(busy["runs"][0]["status"], "running");
}

}  // namespace
}  // namespace velmo::benchmark
