// A child and every process it starts, ended as one. On Windows a job object that ends what it
// holds when its handle closes, the child started suspended and resumed only once inside it; on
// Linux a process group the child joins before it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/process.hpp"

namespace velmo::platform {

// The step of a job's start that failed.
enum class JobStep {
  create_job,   // the job object
  set_limit,    // its kill-on-close limit
  start,        // the child itself
  assign,       // the child into the job
  snapshot,     // listing the system's threads
  open_thread,  // the child's initial thread
  resume,       // resuming that thread
  find_thread,  // no thread of the child in the list
};

struct JobError {
  JobStep step = JobStep::start;
  int code = 0;
  std::string text;  // the system's text
};

class ProcessJob {
 public:
  ProcessJob();
  ~ProcessJob();  // ends the job as end() does
  ProcessJob(ProcessJob&&) noexcept;
  ProcessJob& operator=(ProcessJob&&) noexcept;

  // Starts the child in a job of its own. Its output goes to the ChildSpec's output files or to the
  // null device, its input reads the null device: a job's child has no pipes. On a failure after
  // the child started, the child is ended before this returns.
  static bool start(const ChildSpec& spec, ProcessJob& out, JobError& error);

  std::uint32_t id() const;
  // Whether the child has exited, asked without waiting. The child is not reaped here, so until
  // end() its process id, and the group named after it, cannot pass to another process.
  bool exited(bool& done, int& error_code);
  // Ends every process still in the job, the child's own descendants included, then waits for
  // the child. 0, or the system's error code of that wait. Ending an ended job does nothing.
  int end();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::platform
