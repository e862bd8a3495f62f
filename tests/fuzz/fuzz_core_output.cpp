// The core's output as the supervision reads it: cut into lines the same way whatever sizes the
// reads come in, each line readable text, and every pipeline line leaves sound statistics and
// progress counts (finite times; done never above total; a line repeated settles the statistics
// instead of changing them each time).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/driver.hpp"
#include "main/text.hpp"
#include "process/output_lines.hpp"
#include "process/pipeline_lines.hpp"
#include "process/process_events.hpp"
#include "process/session_stats.hpp"
#include "process/stats.hpp"

namespace {

std::vector<std::string> split(std::string_view input, std::size_t first_cut) {
  velmo::LineSplitter splitter;
  std::vector<std::string> lines;
  // Read sizes that grow: 1, 2, 3, ... bytes after a first read of `first_cut`.
  std::size_t at = 0, size = first_cut;
  while (at < input.size()) {
    std::size_t n = std::min(size, input.size() - at);
    for (auto& line : splitter.feed(input.substr(at, n))) lines.push_back(std::move(line));
    at += n;
    size = size % 7 + 1;
  }
  for (auto& line : splitter.finish()) lines.push_back(std::move(line));
  return lines;
}

std::optional<double> seconds_of(const velmo::PipelineLine& line) {
  namespace p = velmo::pipeline;
  if (auto* m = std::get_if<p::MadeIn>(&line)) return m->seconds;
  if (auto* k = std::get_if<p::KeptAsBlobs>(&line)) return k->seconds;
  if (auto* r = std::get_if<p::ReadyCount>(&line)) return r->seconds;
  if (auto* n = std::get_if<p::NothingToMake>(&line)) return n->seconds;
  return std::nullopt;
}

void one(std::string_view input) {
  auto whole = split(input, input.size() + 1);
  auto pieces = split(input, input.empty() ? 1 : static_cast<unsigned char>(input[0]) % 13 + 1);
  FUZZ_CHECK(whole == pieces, "the lines depend on the sizes of the reads");
  std::size_t feeds = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'));
  FUZZ_CHECK(whole.size() >= feeds, "{} line feeds gave only {} lines", feeds, whole.size());

  const velmo::Clock clock{.unix_seconds = [] { return std::uint64_t{1'700'000'000}; },
                           .now = [] { return std::chrono::steady_clock::time_point{}; }};
  velmo::PipelineState state;
  velmo::SessionStats stats;
  stats.stats = velmo::Stats{};
  stats.is_play = true;
  velmo::ProcessStatus status;
  for (const auto& line : whole) {
    FUZZ_CHECK(velmo::is_valid_utf8(line), "a line is not UTF-8");
    FUZZ_CHECK(line.find('\n') == std::string::npos && !line.ends_with('\r'),
               "a line keeps its line end");
    if (auto parsed = velmo::parse_pipeline_line(line)) {
      if (auto secs = seconds_of(*parsed)) {
        FUZZ_CHECK(std::isfinite(*secs), "\"{}\" was read as the time {}", line, *secs);
      }
    }
    velmo::pipeline_line_step(line, state, stats, status, clock);
    FUZZ_CHECK(!status.done || !status.total || *status.done <= *status.total,
               "progress {} of {}", *status.done, *status.total);
    // A line that ends a phase may settle the statistics on its second coming (the phase's
    // held-back counts went in first); from then on it changes nothing. A time that never
    // equals itself would count as a change every time.
    velmo::pipeline_line_step(line, state, stats, status, clock);
    auto again = velmo::pipeline_line_step(line, state, stats, status, clock);
    FUZZ_CHECK(!again.save, "\"{}\" a third time still changed the statistics", line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return velmo::fuzz::run(
      argc, argv,
      {.name = "core_output",
       .one = one,
       .dictionary = {"\n", "\r\n", "\r", " ", "pipelines: ", " pipelines known, ", " made before",
                      " bad; ", " to make,", " made in ", " s", " ms)", " kept as pipeline blobs",
                      " of ", "in ", "First start with this pipeline list",
                      "The pipeline list is made", "The pipeline list's precompile ",
                      "The pipeline list's precompile runs again", "Another first start is making",
                      "pipelines: the list was made before",
                      "pipelines: the list was made before, nothing to make (",
                      "pipelines: the game met pipelines while playing", " ended their process",
                      "failed", "stopped", "nan", "-nan", "inf", "1e5", "0.5", "\xE2\x80\xAF",
                      "\xC2\xA0", "\xFF", "taverin: unhandled exception", "panicked at "},
       .max_len = 4096});
}
