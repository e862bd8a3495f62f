// Written once over the facility's interface, for every system.
#include "platform/disk_space.hpp"

namespace velmo::platform {

std::optional<std::uint64_t> free_space_bytes(const std::filesystem::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  std::filesystem::path at = path.lexically_normal();
  std::error_code ec;
  while (!std::filesystem::is_directory(at, ec)) {
    if (!at.has_relative_path()) return std::nullopt;
    at = at.parent_path();
  }
  return free_space_of_folder(at);
}

}  // namespace velmo::platform
