// The built-in manifest of the console package and the cheap checks built on it: existence and
// size of every file (no hashing), the skip switch, the status line and the run note.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/error.hpp"

namespace velmo {

// One file of the package. Size and digest are none where this build's manifest does not know
// them (they can only be taken from the package itself): an unknown size is never compared,
// and a check that needs the digest must refuse to pass the file.
struct GameFileEntry {
  std::string name;  // relative to the game folder, "/" between folder names
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;  // 64 lower-case hexadecimal digits
  bool operator==(const GameFileEntry&) const = default;
};

struct GameFileProblem {
  std::string name;
  std::string kind;  // "missing", "size" (the full check adds "changed", "unreadable")
  std::optional<std::uint64_t> found;
  std::optional<std::uint64_t> expected;
  bool operator==(const GameFileProblem&) const = default;
};

using GameFiles = std::vector<GameFileEntry>;

// The shipped manifest document and its entries, parsed once on first use.
std::string_view game_files_manifest_json();
const GameFiles& game_files_manifest();

Result<GameFiles> parse_game_files_manifest(std::string_view text);

// How many entries the quick test can compare by size: it says no more than it checked.
std::size_t sized_entries(const GameFiles& entries);

std::filesystem::path game_file_path(const std::filesystem::path& game_dir, std::string_view name);
std::optional<GameFileProblem> quick_check_entry(const std::filesystem::path& game_dir,
                                                 const GameFileEntry& entry);
std::vector<GameFileProblem> quick_game_files_problems(const std::filesystem::path& game_dir,
                                                       const GameFiles& entries);
std::vector<GameFileProblem> quick_game_files_problems(const std::filesystem::path& game_dir);

bool file_check_skipped(std::string_view launch_options,
                        const std::optional<std::string>& env_value);
// The launcher's own TAVERIN_SKIP_FILE_CHECK; a value that is not valid UTF-8 counts as unset.
std::optional<std::string> skip_file_check_env();

std::pair<std::string, std::vector<GameFileProblem>> game_files_status_line(
    std::string_view game_dir, std::string_view launch_options);
std::pair<std::string, std::vector<GameFileProblem>> game_files_status_line(
    std::string_view game_dir, std::string_view launch_options,
    const std::optional<std::string>& env_value, const GameFiles& entries);

std::string problem_detail(const GameFileProblem& problem);
std::string format_problem_line(const GameFileProblem& problem);
std::vector<std::string> problem_lines(const std::vector<GameFileProblem>& problems, bool shorten);

std::string game_files_note(std::string_view game_dir, std::string_view launch_options);
std::string game_files_note(std::string_view game_dir, std::string_view launch_options,
                            const std::optional<std::string>& env_value, const GameFiles& entries);

}  // namespace velmo
