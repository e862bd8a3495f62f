/*
 * Connects the launcher state to the save search and the import. The search takes its roots from
 * the machine, the game folder and the launcher's own configuration, and turns each source found
 * into JSON. The import takes the settings lock first, then looks for a running operation, repairs
 * an interrupted import, and only then copies.
 */
#include "pcsetup/save_commands.hpp"

#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "pcsetup/save_discovery.hpp"
#include "pcsetup/save_slots.hpp"
#include "process/process_events.hpp"
#include "settings/config_file.hpp"
#include "settings/config_json.hpp"

namespace velmo::pcsetup {
namespace fs = std::filesystem;

std::optional<fs::path> configured_install_dir(const fs::path& launcher_data) {
  auto bytes = read_file_bytes(config_path(launcher_data));
  if (!bytes) return std::nullopt;
  std::string_view text = *bytes;
  // A UTF-8 byte order mark is dropped before the parser sees the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto config = parse_config_json(text);
  if (!config || config->installDir.empty()) return std::nullopt;
  return utf8_path(config->installDir);
}

Json find_saves(const Launcher& state, const fs::path& data_dir, const std::optional<fs::path>& game_dir,
                const std::optional<fs::path>& extra, const Machine& machine) {
  // The configuration lives in the launcher's own data folder, never in the core's.
  auto roots = save_search_roots(machine, data_dir, game_dir, configured_install_dir(state.data_folder));
  // Starts as an array, so that no sources give [] and not null.
  Json list = Json::array();
  for (const auto& s : find_save_sources(data_dir, extra, roots)) list.push_back(save_source_to_json(s));
  return list;
}

Json current_save(const fs::path& data_dir) { return current_save_to_json(read_current_save(data_dir)); }

void recover_saves_import_logged(const Launcher& state, const fs::path& data_dir, const SaveImportOps& ops) {
  auto said = recover_saves_import(data_dir, ops);
  if (said) log_launcher_line(state.data_folder, std::move(*said));
}

Result<std::string> import_saves(Launcher& state, const fs::path& source, const fs::path& data_dir,
                                 const SaveImportOps& ops) {
  auto guard = settings::lock_settings(state);
  if (!guard) return fail(guard.error());
  // A core that starts now waits for the settings lock, so it cannot begin under the import.
  if (operation_running(*state.process)) return fail(std::string(kGameUsesSaves));
  // Must come before the new import: that one would find no saves folder, move its copy in without
  // a backup and delete the journal that names the saves moved aside.
  recover_saves_import_logged(state, data_dir, ops);
  return import_saves_from(source, data_dir, ops);
}

}  // namespace velmo::pcsetup
