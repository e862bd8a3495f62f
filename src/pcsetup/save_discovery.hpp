// Finding every folder on this PC that holds the game's saves and could be imported: fixed
// places of earlier versions, the folders beside the game, bounded walks of the application data,
// the user's folders and the drives, the launcher's own backups and the folder the player picked.
// Nothing here fails: an unreadable folder is skipped, and the worst answer is an empty list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "settings/machine.hpp"

namespace velmo::pcsetup {

using Json = nlohmann::ordered_json;

enum class SaveKind { velmo15, velmo2, velmoCopy, pirsk, folder, chosen };
std::string_view save_kind_name(SaveKind k);

struct SaveSearchRoots {
  std::vector<std::filesystem::path> game_roots;   // children and grandchildren examined
  std::vector<std::filesystem::path> home_places;  // walked as one group
  std::optional<std::filesystem::path> local_app_data;
  std::optional<std::filesystem::path> app_data;
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> game_dir;  // only when absolute
  std::vector<FencedMount> fenced;                // file systems a walk never enters
  // Folders one walk of a root visits at most.
  std::uint64_t app_data_limit = 12000;
  std::uint64_t home_limit = 15000;
};

struct SaveCandidate {
  std::filesystem::path path;
  SaveKind kind = SaveKind::folder;
  std::string label;
};

struct SaveSource {
  std::filesystem::path saves_dir;
  SaveKind kind = SaveKind::folder;
  std::string label;
  std::uint64_t slots = 0;
  std::uint64_t newest = 0;
  std::uint64_t copied = 0;
  std::optional<std::string> title;
  bool auto_save = false;
  bool current = false;
};

SaveSearchRoots save_search_roots(const Machine& machine, const std::filesystem::path& data_dir,
                                  const std::optional<std::filesystem::path>& game_dir,
                                  const std::optional<std::filesystem::path>& install_dir);
std::vector<SaveCandidate> scan_for_saves(const SaveSearchRoots& roots);
std::vector<SaveSource> find_save_sources(const std::filesystem::path& data_dir,
                                          const std::optional<std::filesystem::path>& extra,
                                          const SaveSearchRoots& roots);

// How a found folder is named to the player: its parent and its own name.
std::string save_source_label(const std::filesystem::path& path);

// Lower-case texts of the folders already walked.
using VisitedFolders = std::unordered_set<std::string>;
// The bounded breadth-first walk: folders that hold `7952987A\saves`.
std::vector<std::filesystem::path> walk_for_saves(const std::vector<std::filesystem::path>& roots,
                                                  std::uint64_t limit, bool skip_tool_folders,
                                                  VisitedFolders& visited,
                                                  const std::vector<FencedMount>& fenced = {});

// The number after "saves-backup-": an optional "+", digits only, within 64 bits.
std::optional<std::uint64_t> backup_time_of(std::string_view rest);

Json save_source_to_json(const SaveSource& s);

}  // namespace velmo::pcsetup
