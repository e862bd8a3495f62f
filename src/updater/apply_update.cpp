#include "updater/apply_update.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "main/entry_name.hpp"
#include "main/file_digest.hpp"
#include "main/file_helpers.hpp"
#include "main/process_slot.hpp"
#include "main/zip_reader.hpp"
#include "platform/path_text.hpp"
#include "platform/sha256.hpp"
#include "settings/config_file.hpp"
#include "settings/validation.hpp"
#include "updater/install_progress.hpp"
#include "updater/release_download.hpp"

namespace velmo::updater {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::array<std::string_view, 10> kTopLevelFiles = {
    "LICENSE",          "README.md",        "CHANGELOG.md",       kCoreExe,
    kFormerCoreExe,     kLauncherExe,       "msvcp140.dll",       "vcruntime140.dll",
    "vcruntime140_1.dll", "pipeline-recipes.bin"};
constexpr std::array<std::string_view, 3> kReleaseFolders = {"scripts", "licenses", "shader-replace"};
constexpr std::string_view kReleaseTooLarge = "The release archive unpacks to more than {} bytes";

Error file_error(const platform::FileError& e) { return Error::os(e.code, e.message); }

platform::FileError remove_file(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) return platform::FileError{ec.value(), ec.message()};
  return {};
}

platform::FileError remove_with(const FileOps& ops, const fs::path& path) {
  return ops.remove ? ops.remove(path) : remove_file(path);
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

bool exists_as_entry(const fs::path& path) {
  platform::EntryInfo info;
  return !platform::entry_info(path, info) && info.kind != platform::EntryInfo::Kind::missing;
}

// The entry into a temporary file of its own, counted against the member and the total limit;
// at most one byte past either is read.
Result<ReleaseFile> stage_member(ByteSource& source, fs::path path, const ReleaseLimits& limits,
                                 std::uint64_t& total) {
  ReleaseFile staged{.path = std::move(path)};
  auto extracting = in_context(texts::extracting, staged.path);
  if (auto e = platform::File::create_anonymous_temp(staged.content)) return fail(extracting(file_error(e)));
  std::uint64_t room = std::min(limits.member, limits.total - std::min(total, limits.total));
  platform::Sha256 hash;
  auto copied = copy_at_most(source, room, [&](std::span<const std::byte> bytes) -> Status {
    hash.update(bytes);
    if (auto e = staged.content.write_all(bytes)) return fail(file_error(e));
    return {};
  });
  if (!copied) return fail(extracting(std::move(copied.error())));
  if (*copied > limits.member) {
    return fail(fmt::format("Archive member {} exceeded size limit", display_path(staged.path)));
  }
  if (*copied > room) return fail(fmt::format(fmt::runtime(kReleaseTooLarge), limits.total));
  auto digest = hash.finish();
  if (!digest) return fail(extracting(Error("the system's SHA-256 failed")));
  push_hex_lower(*digest, staged.sha256);
  if (auto e = staged.content.seek_start()) return fail(extracting(file_error(e)));
  staged.size = *copied;
  total += *copied;
  return staged;
}

// Writes the source into a temporary file beside the target and renames it over the target.
Status replace_file_from(const fs::path& target, const ByteSource& source, const FileOps& ops) {
  fs::path folder = target.parent_path();
  if (folder.empty()) return fail("Missing destination parent directory");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(Error::from(ec).context(fmt::format(texts::creating_folder, display_path(folder))));

  auto temp = TempFile::create_in(folder);
  if (!temp) {
    return fail(std::move(temp.error()).context(fmt::format(texts::creating_temp_file_in, display_path(folder))));
  }
  auto writing = in_context(texts::writing, target);
  auto copied = copy_at_most(source, std::numeric_limits<std::uint64_t>::max() - 1,
                             [&](std::span<const std::byte> bytes) -> Status {
                               if (auto e = temp->file().write_all(bytes)) return fail(file_error(e));
                               return {};
                             });
  if (!copied) return fail(writing(std::move(copied.error())));
  // A replaced file keeps its access rights: the launcher and the core stay executable.
  if (auto e = temp->file().take_permissions_of(target)) return fail(writing(file_error(e)));
  if (auto e = temp->file().flush_to_disk()) return fail(writing(file_error(e)));
  temp->file().close();

  auto first = ops.rename(temp->path(), target);
  if (!first) {
    temp->keep();
    return {};
  }
  auto replacing = [&](const platform::FileError& e) {
    return fail(file_error(e).context(fmt::format(texts::replacing, display_path(target))));
  };
  if (!exists_as_entry(target)) return replacing(first);

  // The target is in use: it cannot be replaced or deleted, but it can be moved aside. It is
  // never deleted before the new file stands in its place.
  fs::path old = with_suffix(target, ".old");
  remove_with(ops, old);
  if (auto e = ops.rename(target, old)) {
    return fail(file_error(e).context(fmt::format(texts::could_not_replace, display_path(target))));
  }
  if (auto e = ops.rename(temp->path(), target)) {
    if (ops.rename(old, target)) {
      // The old file stays under its ".old" name and the new one in the temporary file: neither
      // is deleted while the target is missing.
      temp->keep();
    }
    return replacing(e);
  }
  temp->keep();
  // Still in use it stays, and goes at a later update.
  remove_with(ops, old);
  return {};
}

ByteSource text_source(std::string_view bytes) {
  return [bytes](std::span<std::byte> buffer) mutable -> Result<size_t> {
    size_t n = std::min(buffer.size(), bytes.size());
    std::memcpy(buffer.data(), bytes.data(), n);
    bytes.remove_prefix(n);
    return n;
  };
}

Result<ByteSource> from_start(platform::File& content) {
  if (auto e = content.seek_start()) return fail(file_error(e));
  return file_source(content);
}

Status swap_launcher_from(const fs::path& running, const ByteSource& source, const FileOps& ops) {
  fs::path folder = running.parent_path();
  if (folder.empty()) return fail("Current launcher path has no parent directory");

  fs::path staged = with_suffix(running, ".new");
  {
    remove_with(ops, staged);
    platform::File file;
    auto staging = in_context(texts::staging, staged);
    if (auto e = platform::File::create_new(staged, file)) return fail(staging(file_error(e)));
    auto writing = in_context(texts::writing, staged);
    auto copied = copy_at_most(source, std::numeric_limits<std::uint64_t>::max() - 1,
                               [&](std::span<const std::byte> bytes) -> Status {
                                 if (auto e = file.write_all(bytes)) return fail(file_error(e));
                                 return {};
                               });
    if (!copied) return fail(writing(std::move(copied.error())));
    // As runnable as the launcher it replaces.
    if (auto e = file.take_permissions_of(running)) return fail(writing(file_error(e)));
    // Whole on the disk before any rename: the repair at the next start trusts a ".new" file.
    if (auto e = file.flush_to_disk()) return fail(writing(file_error(e)));
  }

  if (ops.rename_over_running) {
    if (auto e = ops.rename(staged, running)) {
      remove_with(ops, staged);
      return fail(file_error(e).context(fmt::format(texts::installing_updated, display_path(running))));
    }
    (void)platform::flush_folder(folder);
    return {};
  }
  fs::path old = with_suffix(running, ".old");
  remove_with(ops, old);
  if (auto e = ops.rename(running, old)) {
    // The staged file is left for the next start's clean-up.
    return fail(file_error(e).context(
        fmt::format(texts::backing_up_running_launcher, display_path(folder))));
  }
  // Nothing between the two renames: the folder holds no launcher until the second is done.
  if (auto e = ops.rename(staged, running)) {
    ops.rename(old, running);
    remove_with(ops, staged);
    return fail(file_error(e).context(fmt::format(texts::installing_updated, display_path(running))));
  }
  (void)platform::flush_folder(folder);
  return {};
}

}  // namespace

std::optional<fs::path> release_entry_path(std::string_view name) {
  if (name.ends_with('/') || name.ends_with('\\')) return std::nullopt;  // a folder
  auto path = entry_name_path(name);
  if (!path) return std::nullopt;
  std::vector<std::string> parts;
  for (const fs::path& part : *path) parts.push_back(platform::path_text(part));
  if (parts.size() == 1) {
    if (std::find(kTopLevelFiles.begin(), kTopLevelFiles.end(), parts[0]) == kTopLevelFiles.end()) {
      return std::nullopt;
    }
  } else if (std::find(kReleaseFolders.begin(), kReleaseFolders.end(), parts[0]) == kReleaseFolders.end()) {
    return std::nullopt;
  }
  return std::move(*path);
}

Result<ReleaseContent> read_release_archive(platform::File archive, const ReleaseLimits& limits) {
  auto zip = ZipReader::open_file(std::move(archive));
  if (!zip) return fail(std::move(zip.error()).context("Opening downloaded ZIP archive"));
  ReleaseContent content;
  std::uint64_t total = 0;
  auto entries = zip->entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    auto source = zip->entry_at(i);
    if (!source) return fail(std::move(source.error()).context("Reading ZIP entry"));
    const auto& entry = entries[i];
    if (entry.name.ends_with('/') || entry.name.ends_with('\\')) continue;
    auto path = release_entry_path(entry.name);
    if (!path) continue;
    if (entry.size && *entry.size > limits.member) {
      return fail(fmt::format("Archive member {} exceeds size limit", display_path(*path)));
    }
    auto staged = stage_member(*source, std::move(*path), limits, total);
    if (!staged) return fail(std::move(staged.error()));
    if (staged->path == fs::path(kLauncherExe)) {
      content.launcher = std::move(*staged);
    } else {
      content.files.push_back(std::move(*staged));
    }
  }
  if (content.files.empty() && !content.launcher) {
    return fail("Downloaded release archive contained no Velmo files");
  }
  return content;
}

Status replace_file(const fs::path& target, std::string_view bytes, const FileOps& ops) {
  return replace_file_from(target, text_source(bytes), ops);
}

Status replace_file(const fs::path& target, platform::File& content, const FileOps& ops) {
  auto source = from_start(content);
  if (!source) return fail(std::move(source.error()).context(fmt::format(texts::writing, display_path(target))));
  return replace_file_from(target, *source, ops);
}

Status swap_launcher_exe(const fs::path& running, std::string_view bytes, const FileOps& ops) {
  return swap_launcher_from(running, text_source(bytes), ops);
}

Status swap_launcher_exe(const fs::path& running, platform::File& content, const FileOps& ops) {
  auto source = from_start(content);
  if (!source) return fail(std::move(source.error()));
  return swap_launcher_from(running, *source, ops);
}

Result<InstalledFiles> install_release_files(platform::File archive, const fs::path& install_folder,
                                             const FileOps& ops) {
  auto content = read_release_archive(std::move(archive));
  if (!content) return fail(std::move(content.error()));
  InstalledFiles installed{.launcher = std::move(content->launcher)};
  auto is_core = [](const ReleaseFile& f) { return is_velmo_exe(f.path); };
  installed.core_exe = std::any_of(content->files.begin(), content->files.end(), is_core);
  // The core first: while it is in use nothing else of the release has been touched.
  std::stable_partition(content->files.begin(), content->files.end(), is_core);
  for (auto& file : content->files) {
    if (auto written = replace_file(install_folder / file.path, file.content, ops); !written) {
      return fail(std::move(written.error()));
    }
  }
  return installed;
}

namespace {

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// After velmo.exe arrived: the launcher is never the core, and the core's former name goes
// when the new one stands beside it. A configuration that named the deleted file names the new
// one, or it would point at nothing.
void settle_core_name(Launcher& state, const fs::path& install_folder, const FileOps& ops) {
  auto lock = settings::lock_settings(state);
  std::optional<Config> config;
  if (lock) {
    if (auto loaded = load_config(state.data_folder)) config = std::move(*loaded);
  }
  bool changed = config && forget_launcher_as_core(config->paths);
  fs::path former = install_folder / kFormerCoreExe;
  if (is_regular_file_at(former) && is_regular_file_at(install_folder / kCoreExe)) {
    bool named = config && !config->paths.taverinExe.empty() &&
                 same_file(platform::utf8_path(config->paths.taverinExe), former);
    if (!remove_with(ops, former) && named) {
      config->paths.taverinExe =
          platform::path_text(platform::utf8_path(config->paths.taverinExe).parent_path() / kCoreExe);
      changed = true;
    }
  }
  if (changed) (void)write_config(*config, state.data_folder);
}

// Steps that, when they fail, leave the run's release check to be asked again.
Result<UpdateInfo> update_from_release(const App& app, Launcher& state, const fs::path& taverin_exe,
                                       const UpdateSeams& seams, ReleaseCheckCache& cache) {
  auto info = check_latest_release(cache, *seams.hosts);
  if (!info) return fail(std::move(info.error()));
  if (!info->update_available) return fail(fmt::format("Velmo v{} is already up to date", info->current_version));

  auto running = seams.running_exe();
  if (!running) {
    return fail(Error("the system does not tell where the running executable is")
                    .context("Locating current launcher executable"));
  }
  // A core path of a bare name has no folder of its own: the launcher's folder then.
  fs::path install_folder = taverin_exe.parent_path();
  if (taverin_exe.empty() || install_folder.empty()) install_folder = running->parent_path();
  if (install_folder.empty()) return fail("Could not determine Velmo install directory");

  auto transport = make_release_transport(15s, 300s, *seams.hosts);
  if (!transport) return fail(std::move(transport.error()));
  auto archive = download_release_archive(*transport, *info, install_folder,
                                          update_progress_sink(state.data_folder, app), *seams.hosts);
  if (!archive) return fail(std::move(archive.error()));
  emit_update_progress(app, "installing", fmt::format("Installing Velmo v{}\u2026", info->latest_version), 0,
                       std::nullopt);

  // The downloaded archive is deleted once its files are written, whatever the outcome.
  Result<InstalledFiles> installed = [&, archive = std::move(*archive)]() -> Result<InstalledFiles> {
    platform::File reopened;
    if (auto e = platform::File::open_read(archive.path(), reopened)) {
      return fail(file_error(e).context(std::string(texts::reopening_update_archive)));
    }
    return install_release_files(std::move(reopened), install_folder, seams.file_ops);
  }();
  if (!installed) return fail(std::move(installed.error()));

  if (installed->core_exe) settle_core_name(state, install_folder, seams.file_ops);

  fs::path restart = *running;
  if (installed->launcher) {
    if (auto swapped = swap_launcher_exe(*running, installed->launcher->content, seams.file_ops); !swapped) {
      return fail(std::move(swapped.error()));
    }
    // Started from elsewhere, this launcher also renews the install folder's copy and starts
    // that one.
    fs::path installed_launcher = install_folder / kLauncherExe;
    if (installed_launcher != *running) {
      (void)replace_file(installed_launcher, installed->launcher->content, seams.file_ops);
      restart = installed_launcher;
    }
  }

  emit_update_progress(app, "restarting",
                       fmt::format("Updated to v{} \u2014 restarting Velmo\u2026", info->latest_version), 0,
                       std::nullopt);
  if (auto e = seams.start(restart, {}, restart.parent_path())) {
    return fail(Error::os(e.code, e.message).context(fmt::format(texts::relaunching, display_path(restart))));
  }
  return info;
}

}  // namespace

Result<UpdateInfo> apply_update(const App& app, Launcher state, const fs::path& taverin_exe,
                                const UpdateSeams& seams) {
  auto lock = take_operation_lock(state, Operation::update);
  if (!lock) return fail(std::move(lock.error()));
  if (operation_running(*state.process)) return fail("Stop Velmo before installing an update");
  ReleaseCheckCache& cache = seams.cache ? *seams.cache : release_check_cache();
  auto updated = update_from_release(app, state, taverin_exe, seams, cache);
  if (!updated) {
    cache.forget_release();
    return updated;
  }
  app.request_exit(0);
  return updated;
}

Result<Json> install_update(const App& app, Launcher state, const fs::path& taverin_exe) {
  auto updated = apply_update(app, std::move(state), taverin_exe);
  if (!updated) return fail(std::move(updated.error()));
  return to_json(*updated);
}

}  // namespace velmo::updater
