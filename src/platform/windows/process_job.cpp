/*
 * Runs a child process inside a job object, so that closing the job handle ends the child and
 * whatever it started there. start builds the job, creates the child suspended, puts it in the job
 * and then resumes it; each failure is reported as a JobStep with the system's code and text.
 * exited polls without blocking, and end, which the destructor and move assignment also call,
 * closes the job and waits for the child.
 */
#include "platform/process_job.hpp"

#include <windows.h>
#include <tlhelp32.h>

#include "platform/windows/text.hpp"
#include "platform/windows/win_process.hpp"

namespace velmo::platform {

using win::Handle;

struct ProcessJob::Impl {
  Handle job;  // kill-on-close: closing it ends every process in it
  Handle process;
  DWORD pid = 0;
  // Set once the child has been ended and waited for, which makes later end calls return at once.
  bool ended = false;
};

ProcessJob::ProcessJob() = default;
ProcessJob::ProcessJob(ProcessJob&&) noexcept = default;
ProcessJob& ProcessJob::operator=(ProcessJob&& o) noexcept {
  if (this != &o) {
    // The child held so far is ended before its Impl is replaced, while its job and process
    // handles are still at hand.
    end();
    impl_ = std::move(o.impl_);
  }
  return *this;
}
ProcessJob::~ProcessJob() { end(); }

namespace {

bool failed(JobError& error, JobStep step, DWORD code) {
  error.step = step;
  error.code = static_cast<int>(code);
  error.text = win::error_text(code);
  return false;
}

// The first thread of the process in a snapshot of the system's threads, resumed.
bool resume_initial_thread(DWORD pid, JobError& error) {
  // A thread snapshot covers the whole system, hence the owner test on each entry.
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return failed(error, JobStep::snapshot, GetLastError());
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  if (!Thread32First(snapshot.get(), &entry)) return failed(error, JobStep::snapshot, GetLastError());
  for (;;) {
    if (entry.th32OwnerProcessID == pid) {
      Handle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
      if (!thread) return failed(error, JobStep::open_thread, GetLastError());
      if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        return failed(error, JobStep::resume, GetLastError());
      }
      return true;
    }
    entry.dwSize = sizeof(entry);
    // Running out of entries also lands here, so a process with no listed thread is reported as
    // find_thread.
    if (!Thread32Next(snapshot.get(), &entry)) return failed(error, JobStep::find_thread, GetLastError());
  }
}

}  // namespace

bool ProcessJob::start(const ChildSpec& spec, ProcessJob& out, JobError& error) {
  auto impl = std::make_unique<Impl>();
  impl->job = Handle(CreateJobObjectW(nullptr, nullptr));
  if (!impl->job) return failed(error, JobStep::create_job, GetLastError());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(impl->job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof(limits))) {
    return failed(error, JobStep::set_limit, GetLastError());
  }

  // Suspended, so that nothing it starts can run outside the job.
  PROCESS_INFORMATION pi{};
  if (!win::start_suspended(spec, pi)) return failed(error, JobStep::start, GetLastError());
  // Owned only so that it gets closed; the resume opens the thread again by its id.
  Handle first_thread(pi.hThread);
  impl->process = Handle(pi.hProcess);
  impl->pid = pi.dwProcessId;

  if (!AssignProcessToJobObject(impl->job.get(), impl->process.get())) {
    // Read before the calls below can overwrite it. The child is not in the job here, so closing
    // the job would not end it and it is terminated directly.
    DWORD code = GetLastError();
    TerminateProcess(impl->process.get(), 1);
    WaitForSingleObject(impl->process.get(), INFINITE);
    impl->ended = true;
    return failed(error, JobStep::assign, code);
  }
  if (!resume_initial_thread(impl->pid, error)) {
    // Closing the job ends the child, which never ran.
    impl->job.reset();
    WaitForSingleObject(impl->process.get(), INFINITE);
    impl->ended = true;
    return false;
  }
  // A child already held by out is ended only now, so a failed start leaves it running.
  out.end();
  out.impl_ = std::move(impl);
  return true;
}

std::uint32_t ProcessJob::id() const { return impl_ ? impl_->pid : 0; }

bool ProcessJob::exited(bool& done, int& error_code) {
  done = false;
  if (!impl_ || !impl_->process) {
    error_code = ERROR_INVALID_HANDLE;
    return false;
  }
  DWORD w = WaitForSingleObject(impl_->process.get(), 0);
  // A zero timeout makes the wait a poll: a timeout means still running, so the call succeeds with
  // done false.
  if (w == WAIT_TIMEOUT) return true;
  if (w != WAIT_OBJECT_0) {
    error_code = static_cast<int>(GetLastError());
    return false;
  }
  done = true;
  return true;
}

int ProcessJob::end() {
  if (!impl_ || impl_->ended) return 0;
  impl_->ended = true;
  impl_->job.reset();
  if (WaitForSingleObject(impl_->process.get(), INFINITE) != WAIT_OBJECT_0) {
    return static_cast<int>(GetLastError());
  }
  return 0;
}

}  // namespace velmo::platform
