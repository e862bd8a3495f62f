// The command bodies of installing the launcher into a folder of the player's choice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"

namespace velmo::selfinstall {

using Json = nlohmann::ordered_json;

// Where the launcher runs, gathered once per bootstrap for the self-install offer.
struct LauncherLocation {
  std::filesystem::path exe;
  std::optional<std::filesystem::path> temp_dir;
  std::optional<std::filesystem::path> onedrive_dir;
  bool config_beside_exe = false;
  std::optional<std::filesystem::path> system_drive;
  std::vector<std::filesystem::path> fixed_drives;
  std::optional<std::filesystem::path> local_app_data;
  std::string install_dir;  // the configuration's `installDir`, possibly empty
};

struct DriveSpace {
  std::string root;
  std::uint64_t freeBytes = 0;
  std::uint64_t totalBytes = 0;
};

// The self-install state `bootstrap` answers as `selfInstall`.
struct SelfInstallStatus {
  std::string state = "skip";  // "installed", "offer", "extractZip" or "skip"
  std::optional<std::string> mode;  // "copy" or "download"
  std::string defaultDir;
  std::string currentDir;
  std::vector<DriveSpace> drives;
  std::uint64_t lowSpaceBytes = 1000000000;
  bool inPlace = false;
};

// The state when nothing is known of where the launcher runs.
inline SelfInstallStatus skip_status() { return {}; }

inline Json to_json_value(const SelfInstallStatus& s) {
  Json drives = Json::array();
  for (const DriveSpace& d : s.drives) {
    drives.push_back(Json{{"root", d.root}, {"freeBytes", d.freeBytes}, {"totalBytes", d.totalBytes}});
  }
  Json j;
  j["state"] = s.state;
  j["mode"] = s.mode ? Json(*s.mode) : Json(nullptr);
  j["defaultDir"] = s.defaultDir;
  j["currentDir"] = s.currentDir;
  j["drives"] = std::move(drives);
  j["lowSpaceBytes"] = s.lowSpaceBytes;
  j["inPlace"] = s.inPlace;
  return j;
}

// Fails only when the running executable's path cannot be read ("Locating the launcher's exe").
Result<LauncherLocation> probe_launcher_location(const std::string& install_dir);
// Never fails.
SelfInstallStatus self_install_status(const LauncherLocation& location);

// The install-target record for a folder the player picked.
Result<Json> self_install_target(const Launcher& state, const std::filesystem::path& dir);
// Try-locks the operation lock, sends `selfinstall-progress`, starts the installed copy.
Status self_install(const App& app, Launcher state, const std::filesystem::path& dir);
// The finished installation (`installedDir`, `leftover`) or null; fails with "The launcher's
// folder could not be found" when the running executable's folder is unknown.
Result<Json> finish_self_install();

}  // namespace velmo::selfinstall
