// Every start of the core goes through one builder: which program, which working folder, and
// the TAVERIN_ environment that carries the player's launch options, folders and components.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/error.hpp"
#include "main/process_slot.hpp"
#include "platform/process.hpp"
#include "settings/config.hpp"

namespace velmo {

// A ready process command: a plain value that the platform layer runs. Arguments go to the
// program as they are; nothing is ever passed through a shell.
struct CoreCommand {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::filesystem::path working_dir;
  // Applied in order over the launcher's environment: removals of inherited TAVERIN_ variables
  // first, then the builder's sets.
  std::vector<platform::EnvChange> env;

  // A later write of the same name replaces the earlier one.
  void set_env(std::string name, std::string value);
  // The value the child receives for a name the builder set, if any.
  std::optional<std::string> env_value(std::string_view name) const;
  // Standard input from the null device, standard output and error as pipes, no window.
  platform::ChildSpec child_spec() const;
};

// Where the builder reads what the launcher itself holds; tests bring their own.
struct CoreEnvironment {
  std::vector<std::string> inherited_names;  // the launcher's environment, by name
};
CoreEnvironment launcher_environment();

// True for a name that begins with TAVERIN_ in any letter case.
bool is_taverin_name(std::string_view name);

// kind play, shaders or profile; `prepare` for operations that start_process started: only
// such a build creates the cache folder and writes the side files.
Result<CoreCommand> core_command(const Config& config, const std::filesystem::path& core_folder,
                                 Kind kind, bool prepare);
Result<CoreCommand> core_command(const Config& config, const std::filesystem::path& core_folder,
                                 Kind kind, bool prepare, const CoreEnvironment& environment);

// What a play run adds after the builder: run, the game's executable, --execute, the console,
// the budgets that are set, "--" and the intro skip.
std::vector<std::string> play_arguments(const Config& config);

// The shader cache folder the core will use: a non-empty TAVERIN_CACHE_DIR of the launch
// options, else the configured one (possibly empty).
std::filesystem::path effective_cache_dir(const Config& config);

// <core>/<sub> or <game>/bin/<sub>, the first that holds the file as a regular file.
std::optional<std::filesystem::path> find_component_dir(const std::filesystem::path& core_folder,
                                                        const std::filesystem::path& game_folder,
                                                        std::string_view sub,
                                                        std::string_view file);
// TAVERIN_DLSS_NR_DIR and TAVERIN_DLSS_NR_COMPAT_DIR with the absolute folders found.
std::vector<std::pair<std::string, std::string>> dlss_nr_env(
    const std::filesystem::path& core_folder, const std::filesystem::path& game_folder);

// The language code for the core, unless the game's own settings already choose one.
std::optional<std::string> launch_language(std::string_view language,
                                           const std::filesystem::path& data_folder);
// The resolution the variable must carry, if any; a prepared build keeps it in settings.ini.
std::optional<std::string> keep_launch_resolution(std::string_view resolution,
                                                  const std::filesystem::path& data_folder,
                                                  bool prepare);
// The unlocker library to load, nothing, or the refusal of a configured path.
Result<std::optional<std::filesystem::path>> mfg_unlocker_dll(
    const std::filesystem::path& core_folder, const std::filesystem::path& game_folder,
    const Config& config, bool streamline_found);
// The unlocker's settings text with its first-launch menu marked as shown; nothing when it
// already says so.
std::optional<std::string> mark_mfg_menu_shown(std::string_view text);

inline constexpr std::string_view kMfgSettingsFile = "RTX40MFG-UI.ini";

// <LOCALAPPDATA>/Taverin/<name>; nothing when LOCALAPPDATA is not set. Creates nothing.
std::optional<std::filesystem::path> core_appdata_file(std::string_view name);

}  // namespace velmo
