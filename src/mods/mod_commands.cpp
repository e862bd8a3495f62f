#include "mods/mod_commands.hpp"

#include <system_error>

#include "main/http.hpp"
#include "main/release_hosts.hpp"
#include "main/windows_helpers.hpp"
#include "mods/status.hpp"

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
  auto lock = take_installation_lock(state);
  if (!lock) return fail(lock.error());
  if (operation_running(*state.process)) return fail(std::string(kGameRunning));
  auto folder = mods_folder_for(taverin_exe);
  if (!folder) return fail(folder.error());
  auto kept = change(*folder);
  if (!kept) return fail(kept.error());
  auto report = mods_report(context.mods(), *folder, written_now);
  if (!report) return Json{{"report", nullptr}, {"kept", *kept}};
  return install_result_json(*report, *kept);
}

}  // namespace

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
  std::vector<std::string> kept;
  for (const Written& w : it->second.files) {
    auto removed = remove_recorded_file(mods_folder, canonical, w, ops);
    if (!removed) return fail(removed.error());
    if (*removed == Removal::left) kept.push_back(w.path);
  }
  remove_recorded_dirs(mods_folder, canonical, it->second.dirs, ops);
  record->mods.erase(it);
  if (auto s = write_mods_manifest(mods_folder, *record, ops); !s) return fail(s.error());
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
