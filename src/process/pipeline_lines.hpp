// The core's notes on its pipeline list: the line forms, the pipeline state of the running
// operation, the statistics they update and the status message each one gives.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "process/clock.hpp"
#include "process/process_events.hpp"
#include "process/session_stats.hpp"

namespace velmo {

namespace pipeline {
struct Counts {
  std::uint64_t known, made_before, bad, to_make;
};
struct MadeIn {
  std::uint64_t made;
  double seconds;
};
struct KeptAsBlobs {
  std::uint64_t kept, of;
  double seconds;
};
struct ReadyCount {
  std::uint64_t count;
  std::optional<double> seconds;
};
struct FirstStart {};
struct NothingToMake {
  double seconds;
};
}  // namespace pipeline

using PipelineLine = std::variant<pipeline::Counts, pipeline::MadeIn, pipeline::KeptAsBlobs,
                                  pipeline::ReadyCount, pipeline::FirstStart,
                                  pipeline::NothingToMake>;

enum class PrecompileEnd { failed, stopped, failed_twice, not_set_up };
enum class LineOutcome { none, made, failed };

// One or more decimal digits only (after trimming), fitting 64 bits.
std::optional<std::uint64_t> parse_whole_number(std::string_view text);

std::optional<PipelineLine> parse_pipeline_line(std::string_view line);
std::optional<std::uint64_t> parse_to_make(std::string_view line);
std::optional<std::uint64_t> parse_made_in(std::string_view line);
std::optional<PrecompileEnd> classify_precompile_end(std::string_view line);
// The parts before and after the first " to make".
std::optional<std::pair<std::string_view, std::string_view>> split_to_make(std::string_view text);

struct PipelineState {
  bool pipeline_notes_seen = false;
  bool precompile_running = false;
  bool outcome_reached = false;
  std::chrono::steady_clock::time_point outcome_at;  // starts as the operation's start instant
  std::optional<PrecompileEnd> precompile_end;
};

struct LineStep {
  // The line's status message, when it is a pipeline line this step recognises.
  std::optional<std::string> message;
  // The statistics changed: save them once the line's message is settled.
  bool save = false;
};

// One line of the core's output, in the order read. Changes the pipeline state, the session's
// statistics and the status's progress counts.
LineStep pipeline_line_step(std::string_view line, PipelineState& state, SessionStats& stats,
                            ProcessStatus& status, const Clock& clock = Clock::system());

}  // namespace velmo
