#include "selfinstall/finish_install.hpp"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "selfinstall/install_location.hpp"
#include "selfinstall/install_paths.hpp"
#include "selfinstall/release_files.hpp"
#include "selfinstall/selfinstall_commands.hpp"

namespace velmo::selfinstall {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point now_of(const RemoveOps& ops) { return ops.now ? ops.now() : Clock::now(); }

std::error_code remove_of(const RemoveOps& ops, const fs::path& path) {
  if (ops.remove) return ops.remove(path);
  std::error_code ec;
  fs::remove(path, ec);
  return ec;
}

Status remove_old_folder(const fs::path& old_folder, const fs::path& installed_dir,
                         Clock::duration allowed, const RemoveOps& ops) {
  if (within_normalized_path(installed_dir, old_folder) || within_normalized_path(old_folder, installed_dir)) {
    return fail(fmt::format("The old copy {} and the installed one are the same folder",
                            display_path(old_folder)));
  }
  std::error_code ec;
  if (!fs::is_directory(old_folder, ec)) return {};
  const auto deadline = now_of(ops) + allowed;
  auto files = list_files_sorted(old_folder);
  if (!files) return fail(std::move(files.error()));
  std::size_t left_over = 0;
  for (const auto& relative : *files) {
    const fs::path old_file = old_folder / relative;
    const fs::path new_file = installed_dir / relative;
    bool identical = false;
    if (fs::is_regular_file(new_file, ec)) {
      auto a = file_size_and_sha256(old_file);
      auto b = file_size_and_sha256(new_file);
      identical = a && b && *a == *b;
    }
    if (!identical || !remove_file_with_retry(old_file, deadline, ops)) ++left_over;
  }
  std::vector<fs::path> folders;
  for (std::string_view name : {"scripts", "licenses", "shader-replace"}) {
    list_dirs_recursive(old_folder / name, folders);
  }
  sort_paths_deepest_first(folders);
  folders.push_back(old_folder);
  // fs::remove takes only empty folders: the player's own files keep theirs.
  for (const auto& f : folders) fs::remove(f, ec);
  if (left_over > 0) {
    return fail(fmt::format("{} file(s) of the old copy in {} could not be removed", left_over,
                            display_path(old_folder)));
  }
  return {};
}

Status remove_old_exe(const InstalledStandalone& old, const fs::path& installed_dir,
                      Clock::duration allowed, const RemoveOps& ops) {
  const std::string name = path_text(old.old_exe.filename());
  if (!is_valid_utf8(name) || !equals_ignore_ascii_case(extension_of(name), "exe")) {
    return fail(fmt::format("{} is not an exe", display_path(old.old_exe)));
  }
  if (same_normalized_path(old.old_exe, installed_dir / kLauncherFileName)) return {};
  platform::EntryInfo info;
  if (auto e = platform::entry_info(old.old_exe, info)) return fail(Error::os(e.code, e.message));
  if (info.kind == platform::EntryInfo::Kind::missing) return {};
  if (info.kind != platform::EntryInfo::Kind::file) {
    return fail(fmt::format("{} is not a file", display_path(old.old_exe)));
  }
  auto digest = file_size_and_sha256(old.old_exe);
  if (!digest) return fail(std::move(digest.error()));
  if (!equals_ignore_ascii_case(digest->second, old.sha256)) {
    return fail(fmt::format("{} changed since the install: it stays", display_path(old.old_exe)));
  }
  return remove_file_with_retry(old.old_exe, now_of(ops) + allowed, ops);
}

}  // namespace

Status remove_file_with_retry(const fs::path& path, Clock::time_point deadline, const RemoveOps& ops) {
  for (;;) {
    std::error_code ec = remove_of(ops, path);
    if (!ec || ec == std::errc::no_such_file_or_directory) return {};
    if (now_of(ops) >= deadline) {
      return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::removing), display_path(path))));
    }
    if (ops.sleep) {
      ops.sleep(kRemovalRetryStep);
    } else {
      std::this_thread::sleep_for(kRemovalRetryStep);
    }
  }
}

void list_dirs_recursive(const fs::path& folder, std::vector<fs::path>& out) {
  platform::EntryInfo info;
  if (platform::entry_info(folder, info) || info.kind != platform::EntryInfo::Kind::folder) return;
  out.push_back(folder);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    platform::EntryInfo entry;
    if (platform::entry_info(it->path(), entry)) continue;
    if (entry.kind == platform::EntryInfo::Kind::folder) list_dirs_recursive(it->path(), out);
  }
}

Status remove_old_copy(const RelaunchInfo& info, const fs::path& installed_dir, Clock::duration allowed,
                       const RemoveOps& ops) {
  if (const auto* from = std::get_if<InstalledFrom>(&info)) {
    return remove_old_folder(from->old_folder, installed_dir, allowed, ops);
  }
  if (const auto* standalone = std::get_if<InstalledStandalone>(&info)) {
    return remove_old_exe(*standalone, installed_dir, allowed, ops);
  }
  return {};
}

Result<nlohmann::ordered_json> finish_self_install_with(std::atomic<bool>& ran,
                                                        std::span<const NativeArg> args,
                                                        const std::optional<fs::path>& exe,
                                                        const RemoveOps& ops) {
  if (ran.exchange(true)) return nullptr;
  auto info = parse_relaunch_args(args);
  if (!info) return nullptr;
  if (!exe || !exe->has_parent_path()) return fail("The launcher's folder could not be found");
  const fs::path installed_dir = exe->parent_path();
  nlohmann::ordered_json answer;
  answer["installedDir"] = path_text(installed_dir);
  answer["leftover"] = nullptr;
  if (!remove_old_copy(*info, installed_dir, kRemovalTime, ops)) {
    if (const auto* from = std::get_if<InstalledFrom>(&*info)) {
      answer["leftover"] = path_text(from->old_folder);
    } else if (const auto* standalone = std::get_if<InstalledStandalone>(&*info)) {
      answer["leftover"] = path_text(standalone->old_exe);
    }
  }
  return answer;
}

Result<Json> finish_self_install() {
  static std::atomic<bool> ran{false};
  return finish_self_install_with(ran, process_args(), platform::executable_path());
}

}  // namespace velmo::selfinstall
