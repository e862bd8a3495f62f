/*
 * Reports usable RAM: totalram counts blocks of mem_unit bytes, widened to 64 bits before
 * multiplying.
 */
#include "platform/memory.hpp"

#include <sys/sysinfo.h>

namespace velmo::platform {

std::optional<std::uint64_t> physical_memory_bytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0 || info.totalram == 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

}  // namespace velmo::platform
