// The command bodies of the PC checks and their fixes.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/launcher_state.hpp"
#include "settings/config.hpp"

namespace velmo::pcsetup {

using Json = nlohmann::ordered_json;

// The list of check rows.
Result<Json> pc_checks(const Launcher& state, const Config& config, const std::string& console,
                       const std::string& texture);
// A sentence for the player.
Result<std::string> pc_fix(const Launcher& state, const Config& config, const std::string& id);

}  // namespace velmo::pcsetup
