// A job stopped as a power cut or a crash would stop it: run in a child process that SIGKILLs
// itself just before its n-th file operation, so that every moment of the job can be reached
// again and again without timing. The parent then plays the next start.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace velmo::test {

// Counts the job's file operations; with a moment set, the process dies at that one.
struct KillPoint {
  int moment = 0;  // 0: never
  int seen = 0;
  void operator()() {
    if (++seen == moment) ::raise(SIGKILL);
  }
};

// Runs the job in a child killed at `moment`; true when the child was killed there (false when
// the job ended before reaching it).
inline bool run_killed_at(int moment, const std::function<void(KillPoint&)>& job) {
  pid_t pid = ::fork();
  if (pid == 0) {
    KillPoint point{moment};
    job(point);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs the job in a child killed after `delay`, wherever it then is (inside a write, between
// two renames), as a power cut would; true when it was killed before it ended.
inline bool run_killed_after(std::chrono::microseconds delay, const std::function<void(KillPoint&)>& job) {
  pid_t pid = ::fork();
  if (pid == 0) {
    KillPoint never;
    job(never);
    ::_exit(0);
  }
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// `count` moments spread over a job of `total` operations, from a seeded draw: one in each of
// `count` equal stretches, so the start, the middle and the end are all met.
inline std::vector<int> spread_moments(int total, int count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::set<int> out;
  if (total <= 0) return {};
  for (int i = 0; i < count; ++i) {
    int from = 1 + total * i / count;
    int to = std::max(from, total * (i + 1) / count);
    out.insert(std::uniform_int_distribution<int>(from, to)(rng));
  }
  return {out.begin(), out.end()};
}

}  // namespace velmo::test
