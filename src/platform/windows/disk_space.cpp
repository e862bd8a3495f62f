#include "platform/disk_space.hpp"

#include <windows.h>

namespace velmo::platform {

std::optional<std::uint64_t> free_space_of_folder(const std::filesystem::path& folder) {
  auto space = disk_space(folder);
  if (!space) return std::nullopt;
  return space->free_bytes;
}

std::optional<DiskSpace> disk_space(const std::filesystem::path& folder) {
  ULARGE_INTEGER free_to_caller{}, total{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &free_to_caller, &total, nullptr)) return std::nullopt;
  return DiskSpace{free_to_caller.QuadPart, total.QuadPart};
}

std::uint32_t logical_drive_mask() { return static_cast<std::uint32_t>(GetLogicalDrives()); }

bool is_fixed_drive(const std::filesystem::path& root) { return GetDriveTypeW(root.c_str()) == DRIVE_FIXED; }

}  // namespace velmo::platform
