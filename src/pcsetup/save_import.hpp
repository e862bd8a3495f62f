// Making a found saves folder the saves in use. The copy is made in a temporary folder beside the
// saves first; only a complete copy takes their place, and the saves it replaces are kept in a
// `saves-backup-<time>` folder, which the search finds again, so an import can be undone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "main/error.hpp"

namespace velmo::pcsetup {

// The file operations of an import, a seam through which tests make one fail, and its clock.
struct SaveImportOps {
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> copy_file;
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  std::function<std::uint64_t()> unix_seconds;
  static SaveImportOps real();
};

// Copies a saves tree, leaving out all but the newest revision of each slot; the files copied.
Result<std::uint64_t> copy_saves_tree(const std::filesystem::path& from, const std::filesystem::path& to,
                                      const SaveImportOps& ops = SaveImportOps::real());

// The sentence for the player, or the refusal or failure.
Result<std::string> import_saves_from(const std::filesystem::path& source, const std::filesystem::path& data_dir,
                                      const SaveImportOps& ops = SaveImportOps::real());

}  // namespace velmo::pcsetup
