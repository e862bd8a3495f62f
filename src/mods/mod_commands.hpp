// The command bodies of mods, as the command table will call them. Their records
// are built with this subsystem; until then every result is its JSON form.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"

namespace velmo::mods {

using Json = nlohmann::ordered_json;
using Path = std::filesystem::path;

Status open_mod_page(const std::string& id);
// The catalogue's entries with their installed state.
Result<Json> mods_status(const Path& taverin_exe);
// Both try-lock the operation lock for the whole job and refuse while a core operation runs;
// the change record holds `report` and `kept`. Installing sends `mod-progress`.
Result<Json> install_mod(const App& app, Launcher state, const Path& taverin_exe, const std::string& id);
Result<Json> remove_mod(Launcher state, const Path& taverin_exe, const std::string& id);

}  // namespace velmo::mods
