// What the configuration defaults and discovery read from the machine, gathered in one place so
// that tests can bring a machine of their own (environment, folders, drives, video memory).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/game_files.hpp"

namespace velmo {

// A mount a walk never enters (a pseudo or network file system). The path is canonical, as the
// system lists its mounts; the device, where known, tells a local mount nested inside it from
// the fenced file system itself.
struct FencedMount {
  std::filesystem::path path;
  std::optional<std::uint64_t> device;
  bool operator==(const FencedMount&) const = default;
};

struct DriveRoots {
  std::vector<std::filesystem::path> roots;  // in the order they are walked
  std::vector<FencedMount> fenced;
};

// How far a walk for the game folder goes: folders visited in all, and levels below a root.
inline constexpr std::uint64_t WALK_FOLDER_LIMIT = 40000;
inline constexpr std::uint64_t WALK_DEPTH_LIMIT = 3;

struct Machine {
  std::function<std::optional<std::string>(const std::string&)> env;
  std::function<std::optional<std::filesystem::path>()> working_folder;
  std::function<std::optional<std::filesystem::path>()> executable;
  std::function<std::optional<std::filesystem::path>()> user_folder;
  std::function<DriveRoots()> drives;
  // The folders LOCALAPPDATA, APPDATA and the system drive's root name; each may be unset.
  std::function<std::optional<std::filesystem::path>()> local_app_data;
  std::function<std::optional<std::filesystem::path>()> roaming_app_data;
  std::function<std::optional<std::filesystem::path>()> system_drive_root;
  std::function<std::optional<std::uint64_t>()> vram_bytes;
  const GameFiles* entries = nullptr;  // none: the built-in manifest
  std::uint64_t visit_limit = WALK_FOLDER_LIMIT;
  std::uint64_t depth_limit = WALK_DEPTH_LIMIT;

  // This PC: its environment, folders, drives and hardware probe.
  static Machine real();
};

// The drives of this system: C:\ to Z:\ on Windows; elsewhere the mounted local file systems.
DriveRoots local_drive_roots();
// Mount points of local file systems in the text of /proc/self/mountinfo.
DriveRoots drive_roots_from_mountinfo(std::string_view mountinfo);
// Whether a file system of this type (the mountinfo type field) holds local files.
bool is_local_file_system(std::string_view type);

}  // namespace velmo
