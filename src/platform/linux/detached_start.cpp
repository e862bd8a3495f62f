#include "platform/detached_start.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system_error.hpp"

extern char** environ;

namespace velmo::platform {
namespace {

StartError from_errno(int code) { return StartError{code, system_error_text(code)}; }

// Between fork and exec only async-signal-safe calls: everything else was made before.
[[noreturn]] void exec_grandchild(const char* exe, char* const* argv, const char* dir, int report) {
  auto fail = [report](int code) {
    while (::write(report, &code, sizeof(code)) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  };
  if (::chdir(dir) != 0) fail(errno);
  int null = ::open("/dev/null", O_RDWR);
  if (null < 0) fail(errno);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::dup2(null, fd) < 0) fail(errno);
  }
  if (null > 2) ::close(null);
  ::execve(exe, argv, environ);
  fail(errno);
}

}  // namespace

StartError start_detached(const std::filesystem::path& exe,
                          const std::vector<std::filesystem::path>& args,
                          const std::filesystem::path& working_dir) {
  std::vector<std::string> words{exe.native()};
  for (const auto& a : args) words.push_back(a.native());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string dir = working_dir.native();

  // The grandchild reports why its exec failed through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return from_errno(errno);
  pid_t middle = ::fork();
  if (middle < 0) {
    int code = errno;
    ::close(report[0]);
    ::close(report[1]);
    return from_errno(code);
  }
  if (middle == 0) {
    // A session of its own: no signal meant for the launcher's group or terminal reaches it,
    // and once the middle child has gone it belongs to no process of ours.
    ::close(report[0]);
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild < 0) {
      int code = errno;
      while (::write(report[1], &code, sizeof(code)) < 0 && errno == EINTR) {
      }
      ::_exit(127);
    }
    if (grandchild == 0) exec_grandchild(argv[0], argv.data(), dir.c_str(), report[1]);
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &code, sizeof(code));
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof(code)) && code != 0) return from_errno(code);
  return {};
}

}  // namespace velmo::platform
