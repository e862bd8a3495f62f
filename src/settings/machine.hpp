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

struct DriveRoots {
  std::vector<std::filesystem::path> roots;   // in the order they are walked
  std::vector<std::filesystem::path> fenced;  // never entered by a walk (pseudo file systems)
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

}  // namespace velmo
