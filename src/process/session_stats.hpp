// The statistics a running operation carries: its copy of the record, where it is saved, the
// setup it runs on and what the pipeline lines have told so far.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "main/events.hpp"
#include "main/file_helpers.hpp"
#include "main/process_slot.hpp"
#include "process/clock.hpp"
#include "process/shader_state.hpp"
#include "process/stats.hpp"

namespace velmo {

struct PipelineTracker {
  std::optional<std::uint64_t> to_make;
  std::optional<std::uint64_t> seen_known;
  std::optional<std::uint64_t> seen_made_before;
  // Updates held back while a precompile phase runs; its preparedFor is never set.
  std::optional<Stats> pending_stats;
  bool full_precompile = false;
  // The pipeline list's outcome was reached: no new pending record opens.
  bool pending_closed = false;
};

struct SessionStats {
  std::optional<Stats> stats;  // none for profile, which keeps no statistics
  std::filesystem::path data_folder;
  bool is_play = false;
  std::optional<SetupFingerprint> fingerprint;
  PipelineTracker tracker;
  ReplaceOps replace_ops;  // the file's replacement, a seam for tests
};

// play and shaders load launcher-stats.json of the data folder; profile keeps nothing.
SessionStats init_session_stats(Kind kind, const std::filesystem::path& data_folder);
// Writes the session's record and sends launcher-stats; nothing for profile.
void save_stats(const SessionStats& session, const App& app);
// play only: stamps lastStartAt (start) or lastStopAt with the current UNIX seconds, then saves.
void stamp_session_time(SessionStats& session, const App& app, bool start,
                        const Clock& clock = Clock::system());

}  // namespace velmo
