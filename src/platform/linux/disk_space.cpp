#include "platform/disk_space.hpp"

#include <sys/statvfs.h>

namespace velmo::platform {

std::optional<std::uint64_t> free_space_of_folder(const std::filesystem::path& folder) {
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

}  // namespace velmo::platform
