// Free space of the file system that holds a path.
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

}  // namespace velmo::platform
