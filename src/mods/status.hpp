// What the mods folder holds of every catalogue mod: the mods folder beside the core, the state
// of each mod as the folder and the record show it, and the report the page reads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "mods/catalogue.hpp"
#include "mods/record.hpp"

namespace velmo::mods {

enum class ModState { not_installed, installed, update, changed, by_hand };
std::string_view state_json(ModState s);

struct ModStatus {
  const Mod* mod = nullptr;
  std::vector<std::string> missing_needs;
  std::uint64_t size = 0;
  bool pending = false;
  ModState state = ModState::not_installed;
  std::optional<std::string> installed_version;
  std::vector<std::string> changed;
};

struct ModsReport {
  std::filesystem::path folder;
  std::vector<ModStatus> mods;
};

// `mods` in the core's folder when that is a folder, else `mods` one level up when that is,
// else `mods` in the core's folder (which need not exist).
std::filesystem::path choose_mods_folder(const std::filesystem::path& core_folder);
// The core's path checked as the taverinExe setting is, then choose_mods_folder of its folder.
Result<std::filesystem::path> mods_folder_for(const std::filesystem::path& taverin_exe);

bool recorded_file_changed(const std::filesystem::path& mods_folder, const Written& file);
bool need_missing(const std::filesystem::path& mods_folder, std::string_view need);
// `written_now`: the id of a mod whose files the caller has just written and hashed as it wrote
// them; they are taken as recorded instead of read again.
ModStatus mod_status(const Mod& mod, const std::filesystem::path& mods_folder, const Manifest& record,
                     std::string_view written_now = {});
Result<ModsReport> mods_report(const ModCatalogue& catalogue, const std::filesystem::path& mods_folder,
                               std::string_view written_now = {});

nlohmann::ordered_json report_json(const ModsReport& report);
nlohmann::ordered_json install_result_json(const ModsReport& report, const std::vector<std::string>& kept);

}  // namespace velmo::mods
