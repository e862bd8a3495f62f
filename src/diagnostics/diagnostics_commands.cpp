/*
 * Carries out the support actions: showing the logs folder or an archive, building the summary
 * text, packing the logs and checking the game's files. The work itself is done by the sibling
 * sources; the code here guards it and turns its outcome into JSON, text or an error with context.
 * The short overloads supply the real machine's sources or the built-in manifest and call the long
 * ones, which take these from the caller. The files check shares its running and cancel flags with
 * other holders of the launcher state.
 */
#include "diagnostics/diagnostics_commands.hpp"

#include <fmt/format.h>

#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "main/windows_helpers.hpp"
#include "platform/shell_open.hpp"
#include "settings/validation.hpp"

namespace velmo::diagnostics {
namespace fs = std::filesystem;

namespace {

// Clears the flag however the check ends, an exception included.
struct ClearOnExit {
  // Borrowed, so the flag must outlive the guard.
  std::atomic<bool>& flag;
  ~ClearOnExit() { flag.store(false); }
};

}  // namespace

Status open_logs(const Launcher& state, const std::optional<std::string>& archive) {
  if (archive) {
    // The page only ever names the archive it was given; anything else is shown nowhere.
    const fs::path zip = utf8_path(*archive);
    // The extension is compared without regard to case, so "Logs.ZIP" passes. A relative path is
    // refused because it would depend on the process's current folder.
    if (!zip.is_absolute() || !equals_ignore_ascii_case(extension_of(path_text(zip.filename())), "zip") ||
        !is_regular_file_at(zip)) {
      return fail("The logs archive is no longer there");
    }
    return show_in_explorer(zip);
  }
  const fs::path logs = state.data_folder / "logs";
  std::error_code ec;
  // A folder that already exists is no error here, so this serves the first opening and every
  // later one.
  fs::create_directories(logs, ec);
  if (ec) return fail(Error::from(ec).context("Creating the logs folder"));
  auto e = platform::show_in_file_manager(logs);
  if (e.kind == platform::OpenError::Kind::no_system_folder) {
    return fail("The Windows folder could not be located");
  }
  // The message already ends in the system's code.
  if (e) return fail(Error(e.message).context("Opening the logs folder"));
  return {};
}

Result<std::string> copy_info(const Launcher& state, const Config& config, bool diagnostic,
                              const MachinePicture& machine) {
  return build_pc_info_text(config, state.data_folder, diagnostic, pc_info_sources(machine));
}

Result<Json> save_logs(const Launcher& state, const Config& config, bool diagnostic,
                       const MachinePicture& machine) {
  return save_logs(state, config, diagnostic, real_logs_seams(pc_info_sources(machine)));
}

Result<Json> save_logs(const Launcher& state, const Config& config, bool diagnostic,
                       const LogsSeams& seams) {
  auto built = build_logs_zip(config, state.data_folder, diagnostic, seams);
  if (!built) return fail(std::move(built.error()));
  // The archive stays on disk when the file manager fails, so the error names its path and the
  // player can still find it.
  if (auto shown = show_in_explorer(built->path); !shown) {
    return fail(std::move(shown.error())
                    .context(fmt::format("The logs were saved as {}, but the folder could not be shown",
                                         display_path(built->path))));
  }
  return save_logs_result_to_json(*built);
}

Result<Json> check_game_files(const App& app, Launcher state, const Config& config) {
  return check_game_files(app, std::move(state), config, game_files_manifest());
}

Result<Json> check_game_files(const App& app, Launcher state, const Config& config,
                              const GameFiles& entries, const CheckSeams& seams) {
  // Tested before the lock and the flag are touched, so this refusal leaves nothing to undo.
  if (!manifest_is_complete(entries)) return fail(std::string(kManifestIncompleteText));
  {
    // The lock covers both the test for a running operation and the swap below, so nothing that
    // takes the same lock can start between them.
    auto lock = take_operation_lock(state, Operation::game_files_check);
    if (!lock) return fail(std::move(lock.error()));
    if (operation_running(*state.process)) {
      return fail("Close the game first: the check reads the files it uses.");
    }
    // The swap returns the old value: of two callers, one sees false and goes on, the other sees
    // true and is refused.
    if (state.game_files_running->exchange(true)) {
      return fail("The game files are already being checked.");
    }
  }
  // Made only after the swap succeeded; any earlier, a refused call would clear the flag of the
  // check that is running.
  ClearOnExit clear{*state.game_files_running};
  // A cancel left from an earlier check would stop this one at its first file.
  state.game_files_cancel->store(false);

  // Counting from now, the first progress event waits for the full spacing unless the last file is
  // done sooner.
  auto timer = seams.clock.now();
  GameFilesResult result = check_game_files_full(config.paths.gameDir, entries,
                                                 *state.game_files_cancel, timer, app, seams);
  // A cancelled run or a missing folder leaves the earlier report in place, so the support summary
  // goes on quoting the last check that finished.
  if (result.state == GameFilesState::ok || result.state == GameFilesState::bad) {
    // A report that cannot be written changes nothing in the answer.
    (void)write_file_atomically(state.data_folder / "logs" / kGameFilesReport,
                                write_game_files_report(result));
  }
  return game_files_result_to_json(result);
}

}  // namespace velmo::diagnostics
