#include "platform/disk_space.hpp"

#include <sys/statvfs.h>

namespace velmo::platform {

std::optional<std::uint64_t> free_space_of_folder(const std::filesystem::path& folder) {
  auto space = disk_space(folder);
  if (!space) return std::nullopt;
  return space->free_bytes;
}

std::optional<DiskSpace> disk_space(const std::filesystem::path& folder) {
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  return DiskSpace{static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize,
                   static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize};
}

// The mounted file systems stand for the drives here; the installation code lists them from the mount table.
std::uint32_t logical_drive_mask() { return 0; }
bool is_fixed_drive(const std::filesystem::path&) { return false; }

}  // namespace velmo::platform
