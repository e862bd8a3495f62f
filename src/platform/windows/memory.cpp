#include "platform/memory.hpp"

#include <windows.h>

namespace velmo::platform {

std::optional<std::uint64_t> physical_memory_bytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return status.ullTotalPhys;
}

}  // namespace velmo::platform
