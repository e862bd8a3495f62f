// The two clocks a core operation reads: wall time for the statistics' stamps, monotonic time
// for play time. Tests bring their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace velmo {

// Whole seconds since 1970-01-01 UTC; 0 for a system time before that.
std::uint64_t unix_seconds_of(std::chrono::system_clock::time_point t);

struct Clock {
  std::function<std::uint64_t()> unix_seconds;
  std::function<std::chrono::steady_clock::time_point()> now;

  static const Clock& system();
};

}  // namespace velmo
