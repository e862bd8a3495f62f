// The command bodies of the runtime packages, as the command table calls them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "runtimes/runtime_install.hpp"

namespace velmo::runtimes {

using Json = nlohmann::ordered_json;
using Path = std::filesystem::path;

inline constexpr std::string_view kStopCoreFirst = "Stop the current TAVERIN operation before installing runtimes";

// Each answers the list of runtime status records, checked after the work.
// Never fails: a core path that does not check out gives every package as missing.
Result<Json> runtime_status(const Path& taverin_exe, const RuntimeEnv& env = {});
// The changing ones run in the job frame below and send `runtime-progress` (removal sends none).
Result<Json> install_runtimes(const App& app, Launcher state, const Path& taverin_exe,
                              const std::optional<std::string>& id, const RuntimeEnv& env = {});
Result<Json> import_runtime(const App& app, Launcher state, const Path& taverin_exe, const std::string& id,
                            const std::vector<Path>& files, const RuntimeEnv& env = {});
Result<Json> remove_runtime(Launcher state, const Path& taverin_exe, const std::string& id,
                            const RuntimeEnv& env = {});

// The job frame: the operation lock try-locked (and released on every way out), no running core
// operation, a valid core path with a parent folder, then `work` on that folder and the fresh list.
Result<Json> runtime_job(Launcher state, const Path& taverin_exe,
                         const std::function<Status(const Path& core_folder)>& work, RuntimeTable table);

}  // namespace velmo::runtimes
