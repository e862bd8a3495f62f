#include "platform/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmo::platform {
namespace {


struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd = o.fd;
      o.fd = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// The Windows code a crash by this signal would have had.
uint32_t code_for_signal(int sig) {
  switch (sig) {
    case SIGSEGV:
    case SIGBUS:
      return 0xC0000005u;  // access violation
    case SIGABRT:
      return 0xC0000409u;  // fail-fast
    case SIGTRAP:
      return 0x80000003u;  // breakpoint
    default:
      return 128u + static_cast<uint32_t>(sig);
  }
}

// Both ends close with the Fds that hold them. False with errno set.
bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = Fd(fds[0]);
  write_end = Fd(fds[1]);
  return true;
}

std::vector<std::string> environment_with(const std::vector<EnvChange>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const auto& change : changes) {
    std::string prefix = change.name + "=";
    std::erase_if(env, [&](const std::string& v) { return v.starts_with(prefix); });
    if (change.value) env.push_back(prefix + *change.value);
  }
  return env;
}

}  // namespace

void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

struct PipeReader::Impl {
  Fd fd;
  int last_error = 0;
};
struct PipeWriter::Impl {
  Fd fd;
};

PipeReader::PipeReader() = default;
PipeReader::~PipeReader() = default;
PipeReader::PipeReader(PipeReader&&) noexcept = default;
PipeReader& PipeReader::operator=(PipeReader&&) noexcept = default;
bool PipeReader::is_open() const { return impl_ && impl_->fd.fd >= 0; }
std::ptrdiff_t PipeReader::read(std::span<std::byte> buffer) {
  if (!is_open()) return -1;
  for (;;) {
    ssize_t n = ::read(impl_->fd.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) impl_->last_error = errno;
    return n;
  }
}
int PipeReader::last_error_code() const { return impl_ ? impl_->last_error : EBADF; }
void PipeReader::close() { impl_.reset(); }

PipeWriter::PipeWriter() = default;
PipeWriter::~PipeWriter() = default;
PipeWriter::PipeWriter(PipeWriter&&) noexcept = default;
PipeWriter& PipeWriter::operator=(PipeWriter&&) noexcept = default;
bool PipeWriter::is_open() const { return impl_ && impl_->fd.fd >= 0; }
bool PipeWriter::write_all(std::span<const std::byte> bytes) {
  if (!is_open()) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(impl_->fd.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
void PipeWriter::close() { impl_.reset(); }

struct Child::Impl {
  pid_t pid = -1;
  Fd out, err, in;
  std::optional<ExitStatus> status;
  bool terminated = false;
  std::mutex mutex;

  ExitStatus translate(int raw) const {
    ExitStatus s;
    if (WIFEXITED(raw)) {
      s.code = static_cast<uint32_t>(WEXITSTATUS(raw));
    } else if (WIFSIGNALED(raw)) {
      int sig = WTERMSIG(raw);
      s.signal = sig;
      if (terminated && sig == SIGKILL) {
        s.code = 1;
        s.terminated_by_launcher = true;
      } else {
        s.code = code_for_signal(sig);
      }
    }
    return s;
  }
};

Child::Child() = default;
Child::~Child() = default;
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;

bool Child::spawn(const ChildSpec& spec, Child& out, int& error_code, std::string& error_text) {
  ignore_broken_pipes();
  auto fail = [&](int err) {
    error_code = err;
    error_text = std::strerror(err);
    return false;
  };

  // A pipe made before a later one fails is closed with its Fds.
  Fd out_r, out_w, err_r, err_w, in_r, in_w;
  if (spec.capture_output && !spec.output_files) {
    if (!make_pipe(out_r, out_w)) return fail(errno);
    if (!spec.discard_stderr && !make_pipe(err_r, err_w)) return fail(errno);
  }
  if (spec.pipe_stdin && !make_pipe(in_r, in_w)) return fail(errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (spec.pipe_stdin) {
    posix_spawn_file_actions_adddup2(&actions, in_r.fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (spec.output_files) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    posix_spawn_file_actions_addopen(&actions, 1, spec.output_files->out.c_str(), flags, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, spec.output_files->err.c_str(), flags, 0644);
  } else if (spec.capture_output) {
    posix_spawn_file_actions_adddup2(&actions, out_w.fd, 1);
    if (spec.discard_stderr) {
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions, err_w.fd, 2);
    }
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (spec.working_dir) {
    posix_spawn_file_actions_addchdir_np(&actions, spec.working_dir->c_str());
  }

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so that terminating the child ends whatever it started too.
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  posix_spawnattr_setflags(&attr, flags);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attr, &empty);

  std::string program = spec.program.string();
  std::vector<std::string> arg_storage;
  arg_storage.push_back(program);
  arg_storage.insert(arg_storage.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  for (auto& a : arg_storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto env_storage = environment_with(spec.env);
  std::vector<char*> envp;
  for (auto& e : env_storage) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  bool search = program.find('/') == std::string::npos;
  int rc = search ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data())
                  : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail(rc);

  out.impl_ = std::make_unique<Impl>();
  out.impl_->pid = pid;
  out.impl_->out = std::move(out_r);
  out.impl_->err = std::move(err_r);
  out.impl_->in = std::move(in_w);
  return true;
}

std::uint32_t Child::id() const { return impl_ ? static_cast<std::uint32_t>(impl_->pid) : 0; }

PipeReader Child::take_stdout() {
  PipeReader r;
  if (impl_ && impl_->out.fd >= 0) {
    r.impl_ = std::make_unique<PipeReader::Impl>();
    r.impl_->fd = std::move(impl_->out);
  }
  return r;
}

PipeReader Child::take_stderr() {
  PipeReader r;
  if (impl_ && impl_->err.fd >= 0) {
    r.impl_ = std::make_unique<PipeReader::Impl>();
    r.impl_->fd = std::move(impl_->err);
  }
  return r;
}

PipeWriter Child::take_stdin() {
  PipeWriter w;
  if (impl_ && impl_->in.fd >= 0) {
    w.impl_ = std::make_unique<PipeWriter::Impl>();
    w.impl_->fd = std::move(impl_->in);
  }
  return w;
}

bool Child::try_wait(std::optional<ExitStatus>& status, int& error_code) {
  status.reset();
  if (!impl_) {
    error_code = ECHILD;
    return false;
  }
  std::lock_guard lock(impl_->mutex);
  if (!impl_->status) {
    int raw = 0;
    pid_t r = ::waitpid(impl_->pid, &raw, WNOHANG);
    if (r < 0) {
      error_code = errno;
      return false;
    }
    if (r == impl_->pid) impl_->status = impl_->translate(raw);
  }
  status = impl_->status;
  return true;
}

std::optional<ExitStatus> Child::wait() {
  if (!impl_) return std::nullopt;
  for (;;) {
    // Wait without reaping and without the lock, so that terminate() stays possible meanwhile.
    siginfo_t info{};
    int r = ::waitid(P_PID, static_cast<id_t>(impl_->pid), &info, WEXITED | WNOWAIT);
    if (r != 0 && errno == EINTR) continue;
    std::optional<ExitStatus> status;
    int code = 0;
    if (try_wait(status, code) && status) return *status;
    if (r != 0) return std::nullopt;
  }
}

int Child::terminate() {
  if (!impl_) return 0;
  std::lock_guard lock(impl_->mutex);
  if (impl_->status) return 0;
  impl_->terminated = true;
  // The whole group: a grandchild holding the output pipes must end with its parent.
  if (::kill(-impl_->pid, SIGKILL) != 0 && errno != ESRCH) {
    if (::kill(impl_->pid, SIGKILL) != 0 && errno != ESRCH) return errno;
  }
  return 0;
}

}  // namespace velmo::platform
