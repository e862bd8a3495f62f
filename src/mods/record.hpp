// The installed-mods record, launcher-mods.json in the mods folder: for every mod the launcher
// installed there, its version, every file it wrote with that file's SHA-256, and the folders it
// created. Files the record does not list are never changed by the launcher. Also the two path
// rules every mod operation shares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"
#include "platform/file.hpp"

namespace velmo::mods {

inline constexpr std::string_view kRecordName = "launcher-mods.json";

struct Written {
  std::string path;  // key form: parts joined with "/"
  std::string sha256;
  bool operator==(const Written&) const = default;
};

struct Installed {
  std::string version;
  std::vector<Written> files;
  std::vector<std::string> dirs;
  bool operator==(const Installed&) const = default;
};

struct Manifest {
  std::uint32_t schema = 1;
  std::map<std::string, Installed> mods;  // by id, in byte order
};

// The file operations of the mods folder that can fail on purpose in tests.
struct ModFileOps {
  std::function<platform::FileError(const std::filesystem::path& from, const std::filesystem::path& to)>
      rename = platform::rename_replace;
  std::function<platform::FileError(const std::filesystem::path&)> create_dir;  // empty: the system's
  std::function<platform::FileError(const std::filesystem::path&)> remove_file;  // empty: the system's
  std::function<platform::FileError(const std::filesystem::path&)> remove_dir;   // empty: the system's

  platform::FileError make_dir(const std::filesystem::path& p) const;
  platform::FileError delete_file(const std::filesystem::path& p) const;
  platform::FileError delete_empty_dir(const std::filesystem::path& p) const;
};

// A missing file is an empty record (schema 1); every recorded path passes check_mod_path.
Result<Manifest> read_mods_manifest(const std::filesystem::path& mods_folder);
Result<Manifest> parse_mods_manifest(std::string_view text, const std::filesystem::path& file);
// An empty record deletes the file; otherwise it is replaced whole through a ".tmp" file.
Status write_mods_manifest(const std::filesystem::path& mods_folder, const Manifest& record,
                           const ModFileOps& ops = {});
std::string manifest_text(const Manifest& record);
// One of the launcher's own files of the mods folder, replaced whole through a ".tmp" file.
Status write_mods_file(const std::filesystem::path& mods_folder, std::string_view name, std::string_view text,
                       const ModFileOps& ops = {});

// The cleaned relative path (this system's separator) of a text naming a file or folder inside
// the mods folder, or "`{}` is not a path inside the mods folder". Purely textual.
Result<std::filesystem::path> check_mod_path(std::string_view text);
// The path's parts joined with "/", case kept.
std::string mod_path_key(const std::filesystem::path& relative);
// The form under which keys are compared: the full Unicode lower-case mapping.
std::string key_for_comparison(std::string_view key);

}  // namespace velmo::mods
