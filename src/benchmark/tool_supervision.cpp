/*
 * Runs the tool as a child in a job and turns its exit, a stop request or a failed step into one
 * status. The calling thread is held for the whole run, looking at the stop flag, then at the
 * tool, then sleeping for the poll interval.
 */
#include "benchmark/tool_supervision.hpp"

#include <thread>

#include "platform/process_job.hpp"
#include "platform/system_error.hpp"

namespace velmo::benchmark {
namespace {

Error os_error(int code) { return Error::os(code, platform::system_error_text(code)); }

Error start_error(const platform::JobError& e) {
  Error cause = Error::os(e.code, e.text);
  using platform::JobStep;
  switch (e.step) {
    case JobStep::start: return std::move(cause).context("Starting Nevrel");
    case JobStep::assign: return std::move(cause).context("Supervising the Nevrel process tree");
    case JobStep::resume: return std::move(cause).context("Resuming Nevrel");
    case JobStep::find_thread: return std::move(cause).context("Finding Nevrel's initial thread");
    default: return cause;
  }
}

// The job's end as this run's outcome: an error only when the tool could not be waited for.
Status ended(platform::ProcessJob& job) {
  if (int code = job.end(); code != 0) return fail(os_error(code));
  return {};
}

}  // namespace

Status run_tool_in_job(const platform::ChildSpec& tool, const BenchmarkFlags& flags,
                       std::chrono::milliseconds poll) {
  flags.tool_alive.store(1);
  // Clears the flag on every return, a failed start included. It is declared before the job, and
  // destructors run in reverse, so the flag drops only after the job object is gone.
  struct Gone {
    const BenchmarkFlags& flags;
    ~Gone() { flags.tool_alive.store(0); }
  } gone{flags};
  platform::ProcessJob job;
  platform::JobError error;
  if (!platform::ProcessJob::start(tool, job, error)) return fail(start_error(error));
  for (;;) {
    // Looked at before the tool's state, so a stop already set ends the job on the first pass; a
    // later one waits for at most about one poll interval.
    if (flags.stop.load(std::memory_order_relaxed) != 0) return ended(job);
    bool done = false;
    int code = 0;
    if (!job.exited(done, code)) {
      (void)job.end();
      // The code is the failed query's system error, not the tool's exit code; the result of
      // ending the job is dropped so that this first error is the one reported.
      return fail(os_error(code));
    }
    // Whatever the tool left running ends with the job.
    if (done) return ended(job);
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace velmo::benchmark
