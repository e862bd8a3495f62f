#include "platform/process_job.hpp"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace velmo::platform {

struct ProcessJob::Impl {
  Child child;  // spawned in a group of its own, named by its id
  pid_t pid = -1;
  bool ended = false;
};

ProcessJob::ProcessJob() = default;
ProcessJob::ProcessJob(ProcessJob&&) noexcept = default;
ProcessJob& ProcessJob::operator=(ProcessJob&& o) noexcept {
  if (this != &o) {
    end();
    impl_ = std::move(o.impl_);
  }
  return *this;
}
ProcessJob::~ProcessJob() { end(); }

bool ProcessJob::start(const ChildSpec& spec, ProcessJob& out, JobError& error) {
  ChildSpec own = spec;
  own.pipe_stdin = false;
  own.capture_output = false;
  auto impl = std::make_unique<Impl>();
  error.step = JobStep::start;
  if (!Child::spawn(own, impl->child, error.code, error.text)) return false;
  impl->pid = static_cast<pid_t>(impl->child.id());
  out.end();
  out.impl_ = std::move(impl);
  return true;
}

std::uint32_t ProcessJob::id() const { return impl_ ? static_cast<std::uint32_t>(impl_->pid) : 0; }

bool ProcessJob::exited(bool& done, int& error_code) {
  done = false;
  if (!impl_) {
    error_code = ECHILD;
    return false;
  }
  if (impl_->ended) {
    done = true;
    return true;
  }
  siginfo_t info{};
  // WNOWAIT leaves the child a zombie: its id stays the group's until end() reaps it.
  if (::waitid(P_PID, static_cast<id_t>(impl_->pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno == EINTR) return true;
    error_code = errno;
    return false;
  }
  done = info.si_pid != 0;
  return true;
}

int ProcessJob::end() {
  if (!impl_ || impl_->ended) return 0;
  impl_->ended = true;
  // The group outlives its leader's exit: whatever the child left running is in it.
  ::kill(-impl_->pid, SIGKILL);
  for (;;) {
    int raw = 0;
    if (::waitpid(impl_->pid, &raw, 0) == impl_->pid) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace velmo::platform
