#include "selfinstall/self_install.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "main/text.hpp"
#include "selfinstall/path_checks.hpp"
#include "selfinstall/release_files.hpp"

namespace velmo::selfinstall {
namespace fs = std::filesystem;
using updater::InstallProgress;
using updater::ProgressSink;
using updater::UpdateInfo;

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
  for (auto required : {kLauncherExeName, kCoreExeName}) {
    if (listed(required)) continue;
    if (required == kCoreExeName && listed(kRenamedCoreExeName)) continue;
    return fail(fmt::format("{} is missing beside the launcher: extract the whole zip again.", required));
  }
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
                         !(copy_mode && within_path(core, current_dir));
  if (!keep_core) {
    // The core keeps the name it has in the install folder; its former name first.
    fs::path installed_core = install_dir / kCoreExeName;
    if (!fs::is_regular_file(installed_core, ec) && fs::is_regular_file(install_dir / kRenamedCoreExeName, ec)) {
      installed_core = install_dir / kRenamedCoreExeName;
    }
    config.paths.taverinExe = path_text(installed_core);
  }
  if (copy_mode && !config.paths.shaderReplace.empty()) {
    const fs::path shaders = utf8_path(config.paths.shaderReplace);
    if (within_path(shaders, current_dir)) {
      if (auto rest = rest_below(shaders, current_dir)) {
        config.paths.shaderReplace = path_text(rest->empty() ? install_dir : install_dir / *rest);
      }
    }
  }
}

}  // namespace velmo::selfinstall
