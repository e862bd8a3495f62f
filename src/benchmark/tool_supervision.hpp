// The benchmark tool starts the core, which starts the game: the tool runs in a job of its own
// so that a stop, or the tool's own exit, ends that whole tree.
#pragma once

#include <chrono>

#include "main/error.hpp"
#include "main/launcher_state.hpp"
#include "platform/process.hpp"

namespace velmo::benchmark {

inline constexpr std::chrono::milliseconds kToolPoll{150};

// Starts the tool in a job and polls it until it exits or a stop is asked for; either way ends
// every process of the job before returning. A stop is no error, and the tool's exit code is not
// looked at: a tool that failed says so through its report or its absence.
Status run_tool_in_job(const platform::ChildSpec& tool, const BenchmarkFlags& flags,
                       std::chrono::milliseconds poll = kToolPoll);

}  // namespace velmo::benchmark
