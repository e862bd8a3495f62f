// The command bodies of the support tools and the game-files check.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/game_files_check.hpp"
#include "diagnostics/log_archive.hpp"
#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "settings/config.hpp"

namespace velmo::diagnostics {

using Json = nlohmann::ordered_json;

// Opens the data folder's `logs` folder for the player, creating it first; given an archive that
// Export logs wrote (an absolute path to a .zip file that is there), shows that one instead.
Status open_logs(const Launcher& state, const std::optional<std::string>& archive = std::nullopt);
// The support summary text.
Result<std::string> copy_info(const Launcher& state, const Config& config, bool diagnostic,
                              const MachinePicture& machine);
// Writes the log archive and shows it in the file manager; the record holds `path` and `warning`.
Result<Json> save_logs(const Launcher& state, const Config& config, bool diagnostic,
                       const MachinePicture& machine);
Result<Json> save_logs(const Launcher& state, const Config& config, bool diagnostic,
                       const LogsSeams& seams);
// Before its long step: refuses a manifest without sizes or digests, try-locks the operation
// lock, refuses while a core operation runs, sets `game_files_running` by a swap, releases the
// lock and clears `game_files_cancel`; clears `game_files_running` however it ends. Sends
// `gamefiles-progress`; writes the report for a finished check.
Result<Json> check_game_files(const App& app, Launcher state, const Config& config);
Result<Json> check_game_files(const App& app, Launcher state, const Config& config,
                              const GameFiles& entries, const CheckSeams& seams = {});

}  // namespace velmo::diagnostics
