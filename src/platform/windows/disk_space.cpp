#include "platform/disk_space.hpp"

#include <windows.h>

namespace velmo::platform {

std::optional<std::uint64_t> free_space_of_folder(const std::filesystem::path& folder) {
  ULARGE_INTEGER free_to_caller{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &free_to_caller, nullptr, nullptr)) return std::nullopt;
  return free_to_caller.QuadPart;
}

}  // namespace velmo::platform
