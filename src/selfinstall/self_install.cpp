#include "selfinstall/self_install.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "platform/sha256.hpp"
#include "settings/config_file.hpp"
#include "updater/apply_update.hpp"
#include "updater/release_download.hpp"
#include "selfinstall/install_location.hpp"
#include "selfinstall/install_paths.hpp"
#include "selfinstall/release_files.hpp"
#include "selfinstall/selfinstall_commands.hpp"

namespace velmo::selfinstall {
namespace fs = std::filesystem;
using updater::InstallProgress;
using updater::ProgressSink;
using updater::UpdateInfo;
using namespace std::chrono_literals;

namespace {

Status copy_file_over(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(Error::from(ec));
  return {};
}

// The release files of a folder must hold the launcher and the core under one of its names.
Status check_required_files(const std::vector<fs::path>& files) {
  auto listed = [&](std::string_view name) {
    return std::find(files.begin(), files.end(), fs::path(name)) != files.end();
  };
  auto missing = [](std::string_view name) {
    return fail(fmt::format("{} is missing beside the launcher: extract the whole zip again.", name));
  };
  if (!listed(kLauncherFileName)) return missing(kLauncherFileName);
  if (std::none_of(std::begin(kCoreFileNames), std::end(kCoreFileNames), listed)) return missing(kCoreFileNames[0]);
  return {};
}

std::string tagged_url(const ReleaseHosts& hosts, std::string_view version) {
  return fmt::format("https://{}/repos/{}/releases/tags/v{}", hosts.api_host, hosts.repository, version);
}
std::string latest_url(const ReleaseHosts& hosts) {
  return fmt::format("https://{}/repos/{}/releases/latest", hosts.api_host, hosts.repository);
}

bool is_usable(const UpdateInfo& release) { return release.asset_url && release.checksums_url; }

// The path below `base` that `path` names, component by component; none when it is not below.
std::optional<fs::path> rest_below(const fs::path& path, const fs::path& base) {
  auto p = path.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (b->empty() && std::next(b) == base.end()) break;  // a trailing separator
    if (p == path.end() || *p != *b) return std::nullopt;
  }
  fs::path rest;
  for (; p != path.end(); ++p) rest /= *p;
  return rest;
}

// Download mode: the release written into the install folder, with the running executable moved
// aside first when the release's launcher is to take its very place.
Result<RelaunchInfo> download_install(const App& app, const fs::path& running, const fs::path& install_dir,
                                      const ProgressSink& sink, const SelfInstallWorld& world) {
  auto own = file_size_and_sha256(running);
  if (!own) return fail(std::move(own.error()));
  auto transport = updater::make_release_transport(15s, 300s, world.hosts);
  if (!transport) return fail(std::move(transport.error()));
  const fs::path new_launcher = install_dir / kLauncherFileName;
  std::optional<fs::path> aside;
  std::error_code ec;
  if (same_normalized_path(running, new_launcher)) {
    fs::path old = running;
    old.replace_extension("exe.old");
    fs::remove(old, ec);
    fs::rename(running, old, ec);
    if (ec) return fail(Error::from(ec).context(fmt::format("Moving {} aside", display_path(running))));
    aside = old;
  }
  auto installed = [&]() -> Status {
    auto found = find_release_for_version(*transport, world.version, world.hosts);
    if (!found) return fail(std::move(found.error()));
    return install_release_noting_fallback(app, *transport, install_dir, sink, *found, world.hosts);
  }();
  if (!installed) {
    if (aside && !fs::exists(fs::symlink_status(new_launcher, ec))) fs::rename(*aside, running, ec);
    return fail(std::move(installed.error()));
  }
  if (aside) return RelaunchInfo{};
  return RelaunchInfo{InstalledStandalone{running, own->second}};
}

// The configuration after the install; a configuration that cannot be read or written is left.
void update_config(Launcher& state, const fs::path& install_dir, bool copy_mode, const fs::path& current_dir) {
  auto guard = settings::lock_settings(state);
  if (!guard) return;
  auto config = load_config(state.data_folder);
  if (!config) return;
  record_install(*config, install_dir, copy_mode, current_dir);
  (void)write_config(*config, state.data_folder);
}

}  // namespace

Result<std::vector<fs::path>> copy_install(const fs::path& current_dir, const fs::path& install_dir,
                                           const ProgressSink& sink, const InstallFileOps& ops) {
  auto files = list_files_sorted(current_dir);
  if (!files) return fail(std::move(files.error()));
  if (auto s = check_required_files(*files); !s) return fail(std::move(s.error()));
  std::uint64_t total = 0;
  for (const auto& relative : *files) {
    std::error_code ec;
    auto size = fs::file_size(current_dir / relative, ec);
    if (!ec) total += size;
  }
  const auto& copy = ops.copy ? ops.copy : copy_file_over;
  InstallJournal journal;
  std::uint64_t done = 0;
  for (const auto& relative : *files) {
    const fs::path source = current_dir / relative;
    const fs::path target = install_dir / relative;
    auto step = [&]() -> Status {
      if (auto s = ensure_release_file_dir(journal, install_dir, target); !s) return s;
      if (auto s = copy(source, target); !s) {
        return fail(std::move(s.error()).context(
            fmt::format("Copying {} to {}", display_path(relative), display_path(install_dir))));
      }
      auto a = file_size_and_sha256(source);
      if (!a) return fail(std::move(a.error()));
      auto b = file_size_and_sha256(target);
      if (!b) return fail(std::move(b.error()));
      if (*a != *b) {
        return fail(fmt::format("The copy of {} is not the same as the original", display_path(relative)));
      }
      done += a->first;
      sink("installing", fmt::format("Installing Velmo… {}", path_text(fs::path(relative.generic_string()))), done, total);
      return {};
    };
    if (auto s = step(); !s) {
      roll_back_install(journal);
      return fail(std::move(s.error()));
    }
  }
  return std::move(*files);
}

Result<std::pair<UpdateInfo, std::string>> find_release_for_version(const updater::ReleaseTransport& transport,
                                                                    std::string_view wanted,
                                                                    const ReleaseHosts& hosts) {
  const std::string version(wanted);
  auto tagged = updater::fetch_release_info(transport, tagged_url(hosts, wanted), hosts);
  if (!tagged && !updater::has_not_found_error(tagged.error())) return fail(std::move(tagged.error()));
  if (tagged) {
    if (tagged->latest_version != wanted) {
      return fail(fmt::format("GitHub answered with release v{} instead of v{}", tagged->latest_version, wanted));
    }
    if (is_usable(*tagged)) return std::pair{std::move(*tagged), version};
  }
  auto latest = updater::fetch_release_info(transport, latest_url(hosts), hosts);
  if (!latest) {
    if (updater::has_not_found_error(latest.error())) {
      return fail(std::move(latest.error())
                      .context(fmt::format("GitHub has no release v{} of Velmo, nor a latest one", wanted)));
    }
    return fail(std::move(latest.error()));
  }
  if (!is_usable(*latest)) {
    return fail(fmt::format("GitHub has no usable release v{}, and its latest release v{} lacks {} or {}", wanted,
                            latest->latest_version, updater::kArchiveAssetName, updater::kChecksumsAssetName));
  }
  if (updater::is_newer_version(latest->latest_version, wanted)) {
    return fail(fmt::format(
        "GitHub has no release v{0}, and its latest release, v{1}, is older than this launcher (v{0}): Velmo is "
        "not installed from an older release. Download Velmo v{0} or newer from its release page.",
        wanted, latest->latest_version));
  }
  return std::pair{std::move(*latest), version};
}

ProgressSink selfinstall_progress_sink(fs::path data_folder, App app) {
  struct State {
    std::mutex mutex;
    std::uint64_t bytes = 0;
    std::optional<std::uint64_t> total;
  };
  auto state = std::make_shared<State>();
  return [data_folder = std::move(data_folder), app = std::move(app), state](
             std::string_view stage, std::string message, std::uint64_t bytes, std::optional<std::uint64_t> total) {
    {
      std::lock_guard lock(state->mutex);
      if (stage == "source") {
        updater::log_updater_line(data_folder, message);
        bytes = state->bytes;
        total = state->total;
      } else {
        state->bytes = bytes;
        state->total = total;
      }
    }
    app.emit("selfinstall-progress",
             updater::to_json(InstallProgress{std::string(stage), std::move(message), bytes, total, std::nullopt}));
  };
}

void record_install(Config& config, const fs::path& install_dir, bool copy_mode, const fs::path& current_dir) {
  config.installDir = path_text(install_dir);
  std::error_code ec;
  const fs::path core = utf8_path(config.paths.taverinExe);
  const bool keep_core = !config.paths.taverinExe.empty() && fs::is_regular_file(core, ec) &&
                         !(copy_mode && within_normalized_path(core, current_dir));
  if (!keep_core) {
    // The core keeps the name it has in the install folder; its former name first.
    fs::path installed_core = install_dir / kCoreFileNames[0];
    for (std::string_view name : kCoreFileNames) {
      if (fs::is_regular_file(install_dir / name, ec)) {
        installed_core = install_dir / name;
        break;
      }
    }
    config.paths.taverinExe = path_text(installed_core);
  }
  if (copy_mode && !config.paths.shaderReplace.empty()) {
    const fs::path shaders = utf8_path(config.paths.shaderReplace);
    if (within_normalized_path(shaders, current_dir)) {
      if (auto rest = rest_below(shaders, current_dir)) {
        config.paths.shaderReplace = path_text(rest->empty() ? install_dir : install_dir / *rest);
      }
    }
  }
}

Status install_from_release(const updater::ReleaseTransport& transport, const UpdateInfo& release,
                            const fs::path& install_dir, const ProgressSink& sink, const ReleaseHosts& hosts) {
  auto archive = updater::download_release_archive(transport, release, std::nullopt, sink, hosts);
  if (!archive) return fail(std::move(archive.error()));
  if (auto e = archive->file().seek_start()) {
    return fail(Error::os(e.code, e.message).context("Reopening the downloaded release"));
  }
  auto content = updater::read_release_archive(std::move(archive->file()));
  if (!content) return fail(std::move(content.error()));
  if (!content->launcher) return fail(fmt::format("The release has no {}", kLauncherFileName));
  auto has_core = [&](std::string_view name) {
    return std::any_of(content->files.begin(), content->files.end(),
                       [&](const updater::ReleaseFile& f) { return f.path == fs::path(name); });
  };
  if (std::none_of(std::begin(kCoreFileNames), std::end(kCoreFileNames), has_core)) {
    return fail(fmt::format("The release has no {}", kCoreFileNames[0]));
  }
  content->files.push_back(std::move(*content->launcher));
  std::uint64_t total = 0;
  for (const auto& f : content->files) total += f.size;
  InstallJournal journal;
  std::uint64_t done = 0;
  for (auto& f : content->files) {
    const fs::path target = install_dir / f.path;
    auto step = [&]() -> Status {
      if (auto s = ensure_release_file_dir(journal, install_dir, target); !s) return s;
      if (auto s = updater::replace_file(target, f.content); !s) return s;
      if (equals_ignore_ascii_case(extension_of(path_text(f.path.filename())), "exe")) {
        // Here a program runs only with its execute bits; the archive's entries carry none.
        std::error_code ec;
        fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
        if (ec) return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::writing), display_path(target))));
      }
      auto written = file_size_and_sha256(target);
      if (!written) return fail(std::move(written.error()));
      if (written->first != f.size || written->second != f.sha256) {
        return fail(fmt::format("{} was not written whole", display_path(f.path)));
      }
      done += f.size;
      sink("installing", fmt::format("Installing Velmo… {}", path_text(fs::path(f.path.generic_string()))), done,
           total);
      return {};
    };
    if (auto s = step(); !s) {
      roll_back_install(journal);
      return s;
    }
  }
  return {};
}

Status install_release_noting_fallback(const App& app, const updater::ReleaseTransport& transport,
                                       const fs::path& install_dir, const ProgressSink& sink,
                                       const std::pair<UpdateInfo, std::string>& found, const ReleaseHosts& hosts) {
  const auto& [release, wanted] = found;
  if (release.latest_version != wanted) {
    app.emit("selfinstall-progress",
             updater::to_json(InstallProgress{
                 "fallback", fmt::format("Version {} not found: installing the latest version, {}", wanted,
                                         release.latest_version),
                 0, std::nullopt, updater::FallbackNote{wanted, release.latest_version}}));
  }
  return install_from_release(transport, release, install_dir, sink, hosts);
}

Status perform_self_install(const App& app, Launcher& state, const fs::path& chosen, const SelfInstallWorld& world) {
  auto guard = take_operation_lock(state, Operation::self_install);
  if (!guard) return fail(std::move(guard.error()));
  auto location = probe_launcher_location(stored_install_dir(state.data_folder), world.sources);
  if (!location) return fail(std::move(location.error()));
  location->can_download = is_set(world.hosts.repository);
  const SelfInstallStatus status = self_install_status(*location);
  if (status.state != "offer" || !status.mode) return fail(why_not_offered(*location));
  const bool copy_mode = *status.mode == SelfInstallMode::copy;
  auto resolved = resolve_install_dir(path_text(chosen), *location, *status.mode, world.system_folders);
  if (!resolved) return fail(std::move(resolved.error()));
  const fs::path install_dir = *resolved;
  if (auto s = check_dir_writable(install_dir); !s) return s;

  auto sink = selfinstall_progress_sink(state.data_folder, app);
  const fs::path& current_dir = status.currentDir;
  RelaunchInfo relaunch;
  if (copy_mode) {
    if (!same_normalized_path(install_dir, current_dir)) {
      auto copied = copy_install(current_dir, install_dir, sink, world.file_ops);
      if (!copied) return fail(std::move(copied.error()));
      relaunch = InstalledFrom{current_dir};
    }
  } else {
    auto downloaded = download_install(app, location->exe, install_dir, sink, world);
    if (!downloaded) return fail(std::move(downloaded.error()));
    relaunch = std::move(*downloaded);
  }

  update_config(state, install_dir, copy_mode, current_dir);
  sink("restarting", "Starting the installed Velmo…", 0, std::nullopt);
  const fs::path installed = install_dir / kLauncherFileName;
  std::vector<fs::path> args;
  for (auto& a : build_relaunch_args(relaunch)) args.emplace_back(std::move(a));
  auto started = world.start ? world.start(installed, args, install_dir)
                             : platform::start_detached(installed, args, install_dir);
  if (started) {
    return fail(Error(started.message).context(fmt::format("Starting {}", display_path(installed))));
  }
  app.request_exit(0);
  return {};
}

Status self_install(const App& app, Launcher state, const fs::path& dir) {
  return perform_self_install(app, state, dir);
}

}  // namespace velmo::selfinstall
