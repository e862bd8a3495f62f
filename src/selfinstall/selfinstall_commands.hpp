// The command bodies of installing the launcher into a folder of the player's choice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "selfinstall/install_location.hpp"

namespace velmo::selfinstall {

using Json = nlohmann::ordered_json;

// The stored configuration's `installDir`. Only it is wanted: without a file it is the default,
// empty, and the defaults' search for the game folder is not run for it.
std::string stored_install_dir(const std::filesystem::path& data_folder);

// The install folder for a folder the player picked and the free space there, from the stored
// configuration's `installDir`; it writes nothing and makes no folder.
Result<Json> self_install_target(const Launcher& state, const std::filesystem::path& dir);

// Try-locks the operation lock, sends `selfinstall-progress`, starts the installed copy.
Status self_install(const App& app, Launcher state, const std::filesystem::path& dir);
// The finished installation (`installedDir`, `leftover`) or null; fails with "The launcher's
// folder could not be found" when the running executable's folder is unknown.
Result<Json> finish_self_install();

}  // namespace velmo::selfinstall
