// The command bodies of the runtime packages, as the command table will call them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"

namespace velmo::runtimes {

using Json = nlohmann::ordered_json;
using Path = std::filesystem::path;

// Each answers the list of runtime status records.
Result<Json> runtime_status(const Path& taverin_exe);
// The changing ones try-lock the operation lock for the whole job, refuse while a core operation
// runs, and send `runtime-progress`.
Result<Json> install_runtimes(const App& app, Launcher state, const Path& taverin_exe,
                              const std::optional<std::string>& id);
Result<Json> import_runtime(const App& app, Launcher state, const Path& taverin_exe, const std::string& id,
                            const std::vector<Path>& files);
Result<Json> remove_runtime(Launcher state, const Path& taverin_exe, const std::string& id);

}  // namespace velmo::runtimes
