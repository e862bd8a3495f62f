// Making a found saves folder the saves in use. The copy is made in a temporary folder beside the
// saves first; only a complete copy takes their place, and the saves it replaces are kept in a
// `saves-backup-<time>` folder, which the search finds again, so an import can be undone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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

struct SavesCopied {
  std::uint64_t files = 0;
  std::uint64_t skipped = 0;  // links, pipes, devices: neither a file nor a folder
};

// Copies a saves tree, leaving out all but the newest revision of each slot. Only plain files
// and folders are copied, and no link is ever followed, so nothing outside the source is read.
Result<SavesCopied> copy_saves_tree(const std::filesystem::path& from, const std::filesystem::path& to,
                                    const SaveImportOps& ops = SaveImportOps::real());

// The file beside the saves, written before the saves in use move aside, that names their
// backup and the new copy until both renames are done.
inline constexpr std::string_view kSavesImportJournal = "launcher-saves-import.json";

// The sentence for the player, or the refusal or failure.
Result<std::string> import_saves_from(const std::filesystem::path& source, const std::filesystem::path& data_dir,
                                      const SaveImportOps& ops = SaveImportOps::real());

// An import stopped between its renames leaves no saves in use, only their backup: this puts
// them back and takes away the unfinished copy. A sentence for the log when the saves were put
// back; nothing when no import was cut short. Never fails: what cannot be repaired now is tried
// again next time.
std::optional<std::string> recover_saves_import(const std::filesystem::path& data_dir,
                                                const SaveImportOps& ops = SaveImportOps::real());

}  // namespace velmo::pcsetup
