// Where the launcher runs, whether it offers to install itself, and the folder an installation
// would go to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "selfinstall/install_paths.hpp"

namespace velmo::selfinstall {

inline constexpr std::uint64_t kLowSpaceBytes = 1000000000;
inline constexpr std::string_view kInstallFolderName = "Velmo";
inline constexpr std::string_view kLauncherFileName = "velmo-launcher.exe";
// The core as a release ships it, then the name an update may have given it.
inline constexpr std::string_view kCoreFileNames[] = {"taverin.exe", "velmo.exe"};

// One fixed drive (on Linux, one mounted local file system).
struct DriveInfo {
  std::filesystem::path root;
  std::uint64_t freeBytes = 0;
  std::uint64_t totalBytes = 0;
};

// Where the launcher runs, built fresh for each use.
struct LauncherLocation {
  std::filesystem::path exe;
  std::vector<DriveInfo> drives;
  // The system's temporary folder, then TEMP and TMP.
  std::vector<std::filesystem::path> temp_dirs;
  // OneDrive, OneDriveConsumer, OneDriveCommercial.
  std::vector<std::filesystem::path> sync_dirs;
  std::optional<std::filesystem::path> system_drive_root;
  std::optional<std::filesystem::path> local_app_data;
  std::optional<std::filesystem::path> install_dir;  // the configuration's `installDir`
  bool portable = false;  // a file launcher-config.json beside the executable
  // The build has a release source: a launcher away from its files can fetch them. Without one
  // a download could only fail, so nothing is offered.
  bool can_download = true;
};

enum class SelfInstallMode { copy, download };

// The self-install state `bootstrap` answers as `selfInstall`.
struct SelfInstallStatus {
  std::string state = "skip";  // "installed", "offer", "extractZip" or "skip"
  std::optional<SelfInstallMode> mode;  // only an offer has one
  std::filesystem::path defaultDir;
  std::filesystem::path currentDir;
  std::vector<DriveInfo> drives;
  std::uint64_t lowSpaceBytes = kLowSpaceBytes;
  bool inPlace = false;
  // The running launcher's file name, as the player must find it after extracting.
  std::string exeName;
};

// The state when nothing is known of where the launcher runs.
inline SelfInstallStatus skip_status() { return {}; }

// Paths that are not valid UTF-8 are shown with replacement characters, as the first answer
// of the page should not fail over a folder name.
nlohmann::ordered_json to_json_value(const SelfInstallStatus& status);

// What the probe asks of the system; tests bring their own.
struct LocationSources {
  std::function<std::optional<std::filesystem::path>()> executable;
  std::function<std::optional<std::string>(const std::string&)> env;
  std::function<std::optional<std::filesystem::path>()> system_temp;
  std::function<std::optional<std::filesystem::path>()> system_drive_root;
  std::function<std::optional<std::filesystem::path>()> local_app_data;
  std::function<std::vector<DriveInfo>()> fixed_drives;
  bool can_download = true;

  static LocationSources real();
};

// The fixed drives in drive-letter order; here the mounted local file systems but the fenced
// pseudo ones, by mount point. A drive whose space cannot be read is left out.
std::vector<DriveInfo> fixed_drives();
// Drive A: + index when it is a fixed drive whose space can be read.
std::optional<DriveInfo> fixed_drive_info(int index);

// Fails only when the running executable cannot be located ("Locating the launcher's exe").
Result<LauncherLocation> probe_launcher_location(const std::string& install_dir, const LocationSources& sources);
Result<LauncherLocation> probe_launcher_location(const std::string& install_dir);

// Never fails.
SelfInstallStatus self_install_status(const LauncherLocation& location);
// When that status offers nothing, the sentence that tells the player why ("Velmo is already
// installed", the release source not set, a temporary folder, a portable copy ...).
std::string why_not_offered(const LauncherLocation& location);

// `bootstrap`'s `selfInstall`: the status where the launcher runs, or the skip record when the
// running program cannot be located.
nlohmann::ordered_json self_install_answer(const std::string& install_dir, const LocationSources& sources);
nlohmann::ordered_json self_install_answer(const std::string& install_dir);

// Folders that need an administrator: ProgramFiles, ProgramFiles(x86), ProgramW6432, SystemRoot
// and windir on Windows; the system's own trees here.
std::vector<std::filesystem::path> system_install_folders(
    const std::function<std::optional<std::string>(const std::string&)>& env);
std::vector<std::filesystem::path> system_install_folders();

// The install folder for a folder the player chose, or the sentence that refuses it. The text
// form takes paths of the given style; the other, this system's.
Result<std::string> resolve_install_dir(std::string_view chosen, const LauncherLocation& location, SelfInstallMode mode,
                                        const std::vector<std::filesystem::path>& system_folders,
                                        const PathRules& rules);
Result<std::filesystem::path> resolve_install_dir(std::string_view chosen, const LauncherLocation& location,
                                                  SelfInstallMode mode,
                                                  const std::vector<std::filesystem::path>& system_folders);

// The install folder a self-install would use and the free bytes at or above it (null when no
// folder there exists or the system does not tell).
Result<nlohmann::ordered_json> install_target(std::string_view chosen, const std::string& install_dir,
                                              const LocationSources& sources,
                                              const std::vector<std::filesystem::path>& system_folders);

}  // namespace velmo::selfinstall
