// The launcher's release files on disk: which files of a folder belong to a release, their size
// and digest, and the journal that lets a failed installation take back what it created.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "main/error.hpp"

namespace velmo::selfinstall {

// The byte count and the lower-case hex SHA-256 of a file.
Result<std::pair<std::uint64_t, std::string>> file_size_and_sha256(const std::filesystem::path& path);

// The release files below `folder` as relative paths, sorted component by component: the
// top-level files a release holds and everything below its `scripts`, `licenses` and
// `shader-replace` folders. Links are never followed; a player's own files are never listed.
Result<std::vector<std::filesystem::path>> list_files_sorted(const std::filesystem::path& folder);

// What one installation created: files that did not exist before it wrote them, and folders.
struct InstallJournal {
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> folders;
};

// Creates the folder of `file` (below the install folder) and notes in the journal the folders
// it creates and the file, when none exists there yet.
Status ensure_release_file_dir(InstallJournal& journal, const std::filesystem::path& install_dir,
                               const std::filesystem::path& file);
// Deletes the created files (the last first), then the created folders that are empty, the
// deepest first. Never fails.
void roll_back_install(const InstallJournal& journal);

// Creates the folder with its parents and proves a new file can be made in it.
Status check_dir_writable(const std::filesystem::path& folder);

}  // namespace velmo::selfinstall
