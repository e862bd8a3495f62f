// Installing the launcher into a folder: copying a release folder beside it, or downloading its
// release; the journal that takes a failure back; the configuration it leaves; the relaunch.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "main/release_hosts.hpp"
#include "platform/detached_start.hpp"
#include "selfinstall/install_location.hpp"
#include "selfinstall/relaunch.hpp"
#include "settings/config.hpp"
#include "updater/install_progress.hpp"
#include "updater/release_check.hpp"

namespace velmo::selfinstall {

// The seam through which release files are copied, so tests can fail one part-way.
struct InstallFileOps {
  // Copies `from` over `to`; empty: the real copy.
  std::function<Status(const std::filesystem::path& from, const std::filesystem::path& to)> copy;
};

// Copies the release files of `current_dir` into `install_dir`, each proven equal to its source;
// a failure removes what this copy created. The copied relative paths.
Result<std::vector<std::filesystem::path>> copy_install(const std::filesystem::path& current_dir,
                                                        const std::filesystem::path& install_dir,
                                                        const updater::ProgressSink& sink,
                                                        const InstallFileOps& ops = {});

// The release of `wanted` (the launcher's own version), else the latest one when it is not older.
// The release and the version that was wanted.
Result<std::pair<updater::UpdateInfo, std::string>> find_release_for_version(
    const updater::ReleaseTransport& transport, std::string_view wanted,
    const ReleaseHosts& hosts = kReleaseHosts);

// Sends every report as `selfinstall-progress`; "source" notes also go to launcher.log and
// carry the bytes of the report before them.
updater::ProgressSink selfinstall_progress_sink(std::filesystem::path data_folder, App app);

// The configuration after an install into `install_dir`: its `installDir`, the core's path and
// (copy mode) the shader-replacement folder moved along with the release folder.
void record_install(Config& config, const std::filesystem::path& install_dir, bool copy_mode,
                    const std::filesystem::path& current_dir);

// Downloads and proves the release, then writes its files (the launcher last) into the install
// folder, each read back; a failure removes what this install created.
Status install_from_release(const updater::ReleaseTransport& transport, const updater::UpdateInfo& release,
                            const std::filesystem::path& install_dir, const updater::ProgressSink& sink,
                            const ReleaseHosts& hosts = kReleaseHosts);
// The same, first telling the window when another version than the wanted one is installed.
Status install_release_noting_fallback(const App& app, const updater::ReleaseTransport& transport,
                                       const std::filesystem::path& install_dir, const updater::ProgressSink& sink,
                                       const std::pair<updater::UpdateInfo, std::string>& found,
                                       const ReleaseHosts& hosts = kReleaseHosts);

// What the self-install asks of the system; tests bring their own.
struct SelfInstallWorld {
  LocationSources sources = LocationSources::real();
  std::vector<std::filesystem::path> system_folders = system_install_folders();
  std::string version = VELMO_VERSION;
  ReleaseHosts hosts = kReleaseHosts;
  // Empty: platform::start_detached.
  std::function<platform::StartError(const std::filesystem::path& exe, const std::vector<std::filesystem::path>& args,
                                     const std::filesystem::path& working_dir)>
      start;
  InstallFileOps file_ops;
};

// The whole installation under the operation lock: the folder resolved and proven writable, the
// files copied or downloaded, the configuration updated, the installed copy started and this
// launcher asked to end.
Status perform_self_install(const App& app, Launcher& state, const std::filesystem::path& chosen,
                            const SelfInstallWorld& world = {});

}  // namespace velmo::selfinstall
