// The command bodies of mods, as the command table will call them. Their records
// are built with this subsystem; until then every result is its JSON form.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "mods/catalogue.hpp"
#include "mods/install.hpp"
#include "mods/record.hpp"

namespace velmo::mods {

using Json = nlohmann::ordered_json;
using Path = std::filesystem::path;

// Opens the mod's source page, which must lie on the code-hosting service.
Status open_mod_page(const std::string& id, const ModCatalogue& catalogue = builtin_catalogue());
// The address begins with "https://", the service's host and "/", exactly.
bool is_repository_address(std::string_view repo);

// What the mod jobs work with; tests bring their own catalogue, file operations and caps.
struct ModJobContext {
  const ModCatalogue* catalogue = nullptr;  // null: the built-in one
  ModFileOps ops;
  InstallLimits limits;

  const ModCatalogue& mods() const { return catalogue ? *catalogue : builtin_catalogue(); }
};

// The catalogue's entries with their installed state.
Result<Json> mods_status(const Path& taverin_exe, const ModJobContext& context = {});
// The same, after repairing a job a stop cut short when no job is under way.
Result<Json> mods_status(const Launcher& state, const Path& taverin_exe, const ModJobContext& context = {});

// Finishes or takes back a job found half-done in the folder (with a line in launcher.log), then
// clears the folder of stale temporary files. The caller holds the operation lock.
Status repair_mods_folder(const Launcher& state, const Path& folder, const ModFileOps& ops = {});
// The same at a start, for the mods folder beside the configured core: only when the operation
// lock is free and no core operation runs; never fails.
void repair_mods_folder_when_idle(const Launcher& state, const Path& taverin_exe);
// Both try-lock the operation lock for the whole job and refuse while a core operation runs;
// the change record holds `report` and `kept`. Installing sends `mod-progress`. When the change
// was made but the report after it failed, `report` is null: the page reads the folder again.
Result<Json> install_mod(const App& app, Launcher state, const Path& taverin_exe, const std::string& id,
                         const ModJobContext& context = {});
Result<Json> remove_mod(Launcher state, const Path& taverin_exe, const std::string& id,
                        const ModJobContext& context = {});
// Removes what the record holds of the mod; the kept list.
Result<std::vector<std::string>> uninstall_mod(const std::string& id, const Path& mods_folder,
                                               const ModFileOps& ops = {});

}  // namespace velmo::mods
