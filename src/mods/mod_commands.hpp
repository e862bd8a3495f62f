// The command bodies of mods and save games, as the command table will call them. Their records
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

// Takes the settings lock (waiting) while it copies; a sentence for the player.
Result<std::string> import_saves(Launcher& state, const Path& source, const Path& data_dir);
Status open_mod_page(const std::string& id);
// A list of save-game records.
Result<Json> find_saves(const Launcher& state, const Path& data_dir, const std::optional<Path>& game_dir,
                        const std::optional<Path>& extra);
// The save-game summary: `title`, `slots`, `newest`, `auto`.
Result<Json> current_save(const Path& data_dir);
// The catalogue's entries with their installed state.
Result<Json> mods_status(const Path& taverin_exe);
// Both try-lock the operation lock for the whole job and refuse while a core operation runs;
// the change record holds `report` and `kept`. Installing sends `mod-progress`.
Result<Json> install_mod(const App& app, Launcher state, const Path& taverin_exe, const std::string& id);
Result<Json> remove_mod(Launcher state, const Path& taverin_exe, const std::string& id);

}  // namespace velmo::mods
