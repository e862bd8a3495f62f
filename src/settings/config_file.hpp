// launcher-config.json: reading with corrections, defaults for a launcher without a file,
// writing through atomic replacement, and the two commands that carry it to the front end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/file_helpers.hpp"
#include "main/launcher_state.hpp"
#include "settings/config.hpp"
#include "settings/discovery.hpp"
#include "settings/machine.hpp"

namespace velmo {

inline constexpr std::string_view kConfigFileName = "launcher-config.json";

std::filesystem::path config_path(const std::filesystem::path& folder);

Config make_default_config(const std::filesystem::path& folder, const GameDirSearch& search,
                           std::optional<std::uint64_t> vram_bytes, const Machine& machine);
Config default_config(const std::filesystem::path& folder, const Machine& machine);
Config default_config(const std::filesystem::path& folder);

// Reads, corrects and, when a correction changed something, writes the file back.
Result<Config> load_config(const std::filesystem::path& folder, const Machine& machine);
Result<Config> load_config(const std::filesystem::path& folder);

// Validates, then replaces the file whole.
Status write_config(const Config& config, const std::filesystem::path& folder,
                    const ReplaceOps& ops = {});


namespace settings {

// Waits for the settings lock of the state; a poisoned lock means a holder failed half-way.
Result<PoisonMutex::Guard> lock_settings(Launcher& state);

// The self-install state for the stored `installDir`, answered by the installation code above
// this one; unset answers null.
using SelfInstallAnswer = std::function<nlohmann::ordered_json(const std::string& install_dir)>;

// The answer of `bootstrap`; never an error.
nlohmann::ordered_json bootstrap_info(const Launcher& state, const Machine& machine,
                                      const SelfInstallAnswer& self_install);
Result<nlohmann::ordered_json> bootstrap(Launcher& state, const SelfInstallAnswer& self_install);
Status save_config(Launcher& state, const Config& config);

}  // namespace settings

}  // namespace velmo
