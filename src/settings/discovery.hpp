// Finding, without help, the game folder, the core and the core's data and cache folders:
// a few likely places first, then a bounded breadth-first walk of the drives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/game_files.hpp"
#include "settings/machine.hpp"

namespace velmo {

struct GameDirSearch {
  std::vector<std::filesystem::path> candidates;
  std::vector<std::filesystem::path> roots;
  std::vector<FencedMount> fenced;  // never entered, never walked as a root
  std::optional<std::filesystem::path> env_game_dir;
  const GameFiles* entries = nullptr;
  bool skip_check = false;
  std::uint64_t visit_limit = WALK_FOLDER_LIMIT;
  std::uint64_t depth_limit = WALK_DEPTH_LIMIT;
};

inline constexpr const char* USER_FOLDER_NAMES[] = {"Documents", "Desktop", "Downloads", "Games",
                                                     "OneDrive/Documents", "OneDrive/Desktop"};
inline constexpr const char* DRIVE_FOLDER_NAMES[] = {"XboxGames", "Games", "Jeux", "Program Files",
                                                      "Program Files (x86)"};

GameDirSearch game_search(const Machine& machine);
GameDirSearch game_search();

// Whether a folder lies in a fenced mount, by its canonical path and its device. The mount
// point itself is fenced whatever its device says; below it, a folder on another device is a
// local mount of its own.
bool is_fenced(const std::vector<FencedMount>& fenced, const std::filesystem::path& canonical,
               std::optional<std::uint64_t> device);
bool is_fence_point(const std::vector<FencedMount>& fenced, const std::filesystem::path& canonical);

// True for a sub-folder name the walk never enters ("$…", ".…", system and package folders).
bool is_skipped_folder_name(const std::filesystem::path& name);

bool is_game_folder(const GameDirSearch& search, const std::filesystem::path& folder);
std::optional<std::filesystem::path> discover_game_folder(const GameDirSearch& search);
std::optional<std::filesystem::path> rediscover_game_folder(const GameDirSearch& search);

std::optional<std::filesystem::path> find_core_exe(
    const std::optional<std::filesystem::path>& launcher_folder,
    const std::optional<std::filesystem::path>& working_folder,
    const std::optional<std::filesystem::path>& game_folder);
std::optional<std::filesystem::path> find_data_dir(
    const std::optional<std::filesystem::path>& launcher_folder);
std::optional<std::filesystem::path> find_cache_base(
    const std::optional<std::filesystem::path>& launcher_folder);

bool holds_title_folder(const std::filesystem::path& folder);
bool holds_title_data(const std::filesystem::path& folder);

}  // namespace velmo
