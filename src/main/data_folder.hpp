// Where the launcher keeps its own files. The rule is a pure function of a few facts about the
// machine, so every branch can be checked without touching the real disk.
#pragma once

#include <filesystem>
#include <optional>

#include "main/error.hpp"
#include "main/windows_paths.hpp"

namespace velmo {

inline constexpr std::string_view kPortableMarker = "launcher-config.json";
inline constexpr std::string_view kAppIdentifier = "app.velmo.launcher";

struct DataFolderFacts {
  // The running executable's folder, when its path is known and has a parent.
  std::optional<std::filesystem::path> exe_folder;
  // `launcher-config.json` in that folder is a file (links followed; a folder does not count).
  bool portable_marker_is_file = false;
  // `F:/UserData` is an existing folder. Only ever true on Windows: elsewhere the text is a
  // relative path in the working folder and is never consulted.
  bool fixed_root_is_folder = false;
  // The per-user roaming settings folder, when the system can name it.
  std::optional<std::filesystem::path> roaming_app_data;
};

// The first rule that applies wins: portable installation, the fixed data root, the per-user
// folder. Fails only when none applies and the per-user folder is unknown.
Result<std::filesystem::path> choose_data_folder(const DataFolderFacts& facts);

// The facts as this machine gives them.
DataFolderFacts probe_data_folder_facts();

}  // namespace velmo
