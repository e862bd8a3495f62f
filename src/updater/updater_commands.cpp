/*
 * Answers the update check as JSON from the run's shared cache, logging a failure's error chain
 * before the error is moved to the caller.
 */
#include "updater/updater_commands.hpp"

#include <fmt/format.h>

#include "updater/install_progress.hpp"
#include "updater/release_check.hpp"

namespace velmo::updater {

Result<Json> check_update(const Launcher& state) {
  auto info = check_latest_release();
  if (!info) {
    log_updater_line(state.data_folder, fmt::format("The update check failed: {}", info.error().text()));
    return fail(std::move(info.error()));
  }
  return to_json(*info);
}

}  // namespace velmo::updater
