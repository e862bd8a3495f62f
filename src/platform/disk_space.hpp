// Free space of the file system that holds a path, and the drives the system counts as fixed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmo::platform {

// Bytes free for the current user on the file system of the path, asked of its nearest folder
// that exists (a folder the player set may not have been created yet). Nothing for a relative
// path, or when the system does not answer.
std::optional<std::uint64_t> free_space_bytes(const std::filesystem::path& path);

// The same for a folder that exists: the system's own question.
std::optional<std::uint64_t> free_space_of_folder(const std::filesystem::path& folder);

struct DiskSpace {
  std::uint64_t free_bytes = 0;  // free for the current user
  std::uint64_t total_bytes = 0;
};

// Free and total bytes of the file system of an existing folder; nothing when the query fails.
std::optional<DiskSpace> disk_space(const std::filesystem::path& folder);

// The system's drive letters in use: bit i stands for the drive "A:" + i. Windows only; where
// there are no drive letters, 0.
std::uint32_t logical_drive_mask();
// Whether the root (C:\) is a fixed drive of this PC, not a removable, network or optical one.
// Windows only; where there are no drive letters, false.
bool is_fixed_drive(const std::filesystem::path& root);

}  // namespace velmo::platform
