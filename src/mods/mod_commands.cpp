#include "mods/mod_commands.hpp"

#include <system_error>

#include "main/http.hpp"
#include "main/release_hosts.hpp"
#include "main/windows_helpers.hpp"
#include "main/file_helpers.hpp"
#include "mods/journal.hpp"
#include "mods/status.hpp"
#include "process/process_events.hpp"

namespace velmo::mods {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGameRunning = "Close the game first: it holds the mods it loaded.";

// A job that changes the mods folder: under the operation lock, never while the core runs, in
// the folder beside the core. Once the change is made, a report that fails after it is no
// failure of the job: the answer's report is null and the page reads the folder again.
template <class Change>
Result<Json> run_job(const Launcher& state, const Path& taverin_exe, const ModJobContext& context,
                     Change&& change, std::string_view written_now = {}) {
  auto lock = take_operation_lock(state, Operation::mods);
  if (!lock) return fail(lock.error());
  if (operation_running(*state.process)) return fail(std::string(kGameRunning));
  auto folder = mods_folder_for(taverin_exe);
  if (!folder) return fail(folder.error());
  if (auto s = repair_mods_folder(state, *folder, context.ops); !s) return fail(s.error());
  auto kept = change(*folder);
  if (!kept) return fail(kept.error());
  auto report = mods_report(context.mods(), *folder, written_now);
  if (!report) return Json{{"report", nullptr}, {"kept", *kept}};
  return install_result_json(*report, *kept);
}

}  // namespace

Status repair_mods_folder(const Launcher& state, const Path& folder, const ModFileOps& ops) {
  auto said = recover_mods_job(folder, ops);
  if (!said) return fail(said.error().context("A mods job was stopped half-way and cannot be finished yet"));
  if (*said) log_launcher_line(state.data_folder, std::move(**said));
  // Only once no job names them: a journal's staged files are what finishes it.
  remove_stale_temp_files_below(folder);
  return {};
}

void repair_mods_folder_when_idle(const Launcher& state, const Path& taverin_exe) {
  auto folder = mods_folder_for(taverin_exe);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return;
  // Without a journal there is nothing to take the lock for, and a job asked for meanwhile
  // must not find it taken.
  if (!fs::exists(fs::symlink_status(*folder / kJournalName, ec))) {
    remove_stale_temp_files_below(*folder);
    return;
  }
  auto lock = state.operation_lock->try_take(Operation::mods);
  if (!lock || operation_running(*state.process)) return;  // a job under way owns its journal
  (void)repair_mods_folder(state, *folder);
}

bool is_repository_address(std::string_view repo) {
  std::string prefix = fmt::format("https://{}/", kReleaseHosts.web_host);
  return repo.starts_with(prefix);
}

Result<Json> mods_status(const Path& taverin_exe, const ModJobContext& context) {
  auto folder = mods_folder_for(taverin_exe);
  if (!folder) return fail(folder.error());
  auto report = mods_report(context.mods(), *folder);
  if (!report) return fail(report.error());
  return report_json(*report);
}

Result<Json> mods_status(const Launcher& state, const Path& taverin_exe, const ModJobContext& context) {
  repair_mods_folder_when_idle(state, taverin_exe);
  return mods_status(taverin_exe, context);
}

Result<Json> install_mod(const App& app, Launcher state, const Path& taverin_exe, const std::string& id,
                         const ModJobContext& context) {
  return run_job(state, taverin_exe, context, [&](const Path& folder) -> Result<std::vector<std::string>> {
    auto mod = context.mods().find(id);
    if (!mod) return fail(mod.error());
    if (is_pending(**mod)) return fail(not_yet_verified(**mod));
    auto client = make_content_client();
    if (!client) return fail(client.error());
    auto progress = [&](std::uint64_t bytes, std::optional<std::uint64_t> total) {
      app.emit("mod-progress", Json{{"id", id}, {"bytes", bytes}, {"total", total ? Json(*total) : Json(nullptr)}});
    };
    auto download = [&](const Asset& asset) {
      return download_mod_asset(*client, asset, progress, context.limits.download_cap);
    };
    return install_mod_files(**mod, folder, download, context.ops, context.limits);
  }, id);  // its files were hashed as they were written
}

Result<std::vector<std::string>> uninstall_mod(const std::string& id, const Path& mods_folder,
                                               const ModFileOps& ops) {
  auto record = read_mods_manifest(mods_folder);
  if (!record) return fail(record.error());
  auto it = record->mods.find(id);
  if (it == record->mods.end()) {
    return fail(fmt::format("{} was not installed by the launcher: remove its files by hand", id));
  }
  std::error_code ec;
  fs::path canonical = fs::canonical(mods_folder, ec);
  if (ec) canonical = mods_folder;
  // Named before the first file goes, so that a stop half-way is finished at the next start.
  if (auto s = write_mod_journal(mods_folder, {ModJournal::Job::remove, id, it->second, {}, {}}, ops); !s) {
    return fail(s.error());
  }
  std::vector<std::string> kept;
  for (const Written& w : it->second.files) {
    auto removed = remove_recorded_file(mods_folder, canonical, w, ops);
    if (!removed) {
      // The record still names what is left, and a later removal goes on from there.
      remove_mod_journal(mods_folder, ops);
      return fail(removed.error());
    }
    if (*removed == Removal::left) kept.push_back(w.path);
  }
  remove_recorded_dirs(mods_folder, canonical, it->second.dirs, ops);
  record->mods.erase(it);
  if (auto s = write_mods_manifest(mods_folder, *record, ops); !s) return fail(s.error());
  remove_mod_journal(mods_folder, ops);
  return kept;
}

Result<Json> remove_mod(Launcher state, const Path& taverin_exe, const std::string& id,
                        const ModJobContext& context) {
  return run_job(state, taverin_exe, context,
                 [&](const Path& folder) { return uninstall_mod(id, folder, context.ops); });
}

Status open_mod_page(const std::string& id, const ModCatalogue& catalogue) {
  auto mod = catalogue.find(id);
  if (!mod) return fail(mod.error());
  if (!is_repository_address((*mod)->repo)) return fail("Not a repository address");
  return open_in_browser((*mod)->repo);
}

}  // namespace velmo::mods
