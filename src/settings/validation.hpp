// The two gates every configuration passes: its values and its paths, each answered with the
// first problem as one sentence for the player.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/error.hpp"
#include "settings/config.hpp"

namespace velmo {

inline constexpr std::string_view kGameExe = "game_scarlett_master.exe";
inline constexpr std::string_view kTitleFolder = "7952987A";
inline constexpr std::string_view kSourceTreeMarker = ".taverin-root";
// The languages a configuration may choose; the empty text means none chosen.
inline constexpr std::string_view kLanguages[] = {"en", "fr", "es", "pt", "de", "ru"};
// The subrender workers a configuration may ask for; a stored count outside is corrected on
// loading and refused on saving.
inline constexpr std::uint8_t kMinSubrenderWorkers = 5;
inline constexpr std::uint8_t kMaxSubrenderWorkers = 8;

struct PathNotSetText {
  std::string_view key;
  std::string_view text;
};
// The front end matches these word for word; "{exe}" is filled by with_exe_name.
inline constexpr PathNotSetText PATH_NOT_SET_TEXTS[] = {
    {"gameDir",
     "Your Zerath VI folder is not set. Choose it in Settings \u2192 Game & Paths: the folder "
     "that contains {exe}."},
    {"taverinExe", "taverin.exe (Velmo core) is not set. Choose it in Settings \u2192 Game & Paths."},
    {"dataDir",
     "The data folder (saves and settings) is not set. Choose it in Settings \u2192 Game & Paths."},
    {"cacheDir", "The shader cache folder is not set. Choose it in Settings \u2192 Game & Paths."},
};

std::string with_exe_name(std::string_view text);

// The rule of the system the launcher runs on (on Windows, is_windows_absolute).
bool is_absolute_path(std::string_view path);

Status validate_config(const Config& config);
Status validate_path(std::string_view key, std::string_view path);
// A folder for the launcher's or the core's data: it need not exist yet.
Status check_folder(std::string_view path);
Status check_data_dir(std::string_view data_dir);
std::optional<Error> path_not_set_message(std::string_view key, std::string_view path);

bool is_launcher_exe(const std::filesystem::path& path);
// Clears a core path that names the launcher itself; true when it did.
bool forget_launcher_as_core(Paths& paths);
// The core's folder, or the fallback when the core's path does not check out.
std::filesystem::path core_folder(const std::filesystem::path& fallback, const Config& config);

// The regular file or folder test with links followed; unreadable counts as neither.
bool is_regular_file_at(const std::filesystem::path& path);
bool is_folder_at(const std::filesystem::path& path);

namespace settings {
// Command body: null on success, else the error text.
Status check_path(const std::string& key, const std::filesystem::path& path);
}  // namespace settings

}  // namespace velmo
