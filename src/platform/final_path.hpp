// The system's own name of an existing file or folder: links resolved, "." and ".." gone, and
// on Windows the long form of short names and the letter case of the disk.
#pragma once

#include <filesystem>
#include <optional>

namespace velmo::platform {

// Nothing when nothing exists at the path or the system cannot tell.
std::optional<std::filesystem::path> final_path(const std::filesystem::path& path);

}  // namespace velmo::platform
