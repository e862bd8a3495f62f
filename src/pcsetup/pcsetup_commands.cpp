/*
 * Resolves the core folder from the launcher's data folder and the configuration, then runs the
 * checks or applies the one fix named by its id in the live environment, passing errors on
 * unchanged.
 */
#include "pcsetup/pcsetup_commands.hpp"

#include "pcsetup/pc_checks.hpp"
#include "pcsetup/pc_fix.hpp"
#include "settings/validation.hpp"

namespace velmo::pcsetup {

Result<Json> pc_checks(const Launcher& state, const Config& config, const std::string& console,
                       const std::string& texture) {
  auto folder = core_folder(state.data_folder, config);
  return run_pc_checks(config, folder, console, texture, live_check_env());
}

Result<std::string> pc_fix(const Launcher& state, const Config& config, const std::string& id) {
  auto folder = core_folder(state.data_folder, config);
  return apply_pc_fix(config, id, folder, live_fix_env());
}

}  // namespace velmo::pcsetup
