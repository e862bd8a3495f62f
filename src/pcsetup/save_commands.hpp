// The command bodies of the save games: the folders that could be imported, the saves in use,
// and the import.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/launcher_state.hpp"
#include "pcsetup/save_import.hpp"
#include "settings/machine.hpp"

namespace velmo::pcsetup {

using Json = nlohmann::ordered_json;

// The list of save sources; never an error.
Json find_saves(const Launcher& state, const std::filesystem::path& data_dir,
                const std::optional<std::filesystem::path>& game_dir,
                const std::optional<std::filesystem::path>& extra, const Machine& machine = Machine::real());
// The saves in use: `slots`, `newest`, `title`, `auto`.
Json current_save(const std::filesystem::path& data_dir);
// The refusal of an import while the game, or any run of the core, is in progress: it writes
// its saves while it runs, over what was imported.
inline constexpr std::string_view kGameUsesSaves = "Close the game first: it writes its saves while it runs.";

// Puts back the saves in use that an import stopped half-way had moved aside, with a line in
// launcher.log. The caller holds the settings lock, so no import is under way meanwhile.
void recover_saves_import_logged(const Launcher& state, const std::filesystem::path& data_dir,
                                 const SaveImportOps& ops = SaveImportOps::real());
// Waits for the settings lock, then imports; a sentence for the player. Refused while a core
// operation runs; an import found cut short is repaired first.
Result<std::string> import_saves(Launcher& state, const std::filesystem::path& source,
                                 const std::filesystem::path& data_dir,
                                 const SaveImportOps& ops = SaveImportOps::real());

// The install folder named by the launcher's own configuration file, or nothing.
std::optional<std::filesystem::path> configured_install_dir(const std::filesystem::path& launcher_data);

}  // namespace velmo::pcsetup
