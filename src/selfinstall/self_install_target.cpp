/*
 * Answers what installing into a picked folder would mean, joining the installDir read from the
 * stored configuration with the system's own install folders.
 */
#include <system_error>

#include "selfinstall/selfinstall_commands.hpp"
#include "main/text.hpp"
#include "settings/config_file.hpp"

namespace velmo::selfinstall {
namespace fs = std::filesystem;

std::string stored_install_dir(const fs::path& data_folder) {
  std::error_code ec;
  if (!fs::exists(config_path(data_folder), ec)) return "";
  auto config = load_config(data_folder);
  // A configuration that cannot be read counts as no install folder.
  return config ? config->installDir : "";
}

Result<Json> self_install_target(const Launcher& state, const fs::path& dir) {
  return install_target(path_text(dir), stored_install_dir(state.data_folder), LocationSources::real(),
                        system_install_folders());
}

}  // namespace velmo::selfinstall
