// Starting a core operation: every refusal under the locks, the core command, the settings
// changes and launcher.log prepared, the slot marked busy, the first status sent, and the run
// handed to its session thread. Everything after that reaches the window as events.
#pragma once

#include <filesystem>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "process/session.hpp"
#include "settings/config.hpp"
#include "settings/settings_ini.hpp"

namespace velmo {

// The command body: takes the operation lock by try, then the settings lock, then begins.
Status start_process(Launcher& state, const App& app, const Config& config, Kind kind,
                     const SettingChanges& changes, bool diagnostic,
                     const SessionHooks& hooks = {});

// Checks and prepares under the slot's mutex, marks the slot busy and starts the session
// thread. Returns once that thread exists; any failure before leaves the slot idle.
Status begin_operation(const std::shared_ptr<ProcessSlotCell>& slot, const App& app,
                       const std::filesystem::path& data_folder, const Config& config, Kind kind,
                       const SettingChanges& changes, bool diagnostic,
                       const SessionHooks& hooks = {});


}  // namespace velmo
