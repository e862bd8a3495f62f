/*
 * Finds the user's folders from the XDG variables, falling back to the usual places under HOME.
 * Each answer is a path only: nothing here checks that the folder exists or creates it. Without a
 * usable HOME, the fallbacks give nothing.
 */
#include "platform/known_folders.hpp"

#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace velmo::platform {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  auto v = get_env(name);
  if (!v || v->empty()) return std::nullopt;
  std::filesystem::path p(*v);
  if (!p.is_absolute()) return std::nullopt;  // the XDG rules ignore relative values
  return p;
}

}  // namespace

std::optional<std::filesystem::path> home_folder() { return absolute_env("HOME"); }

std::optional<std::filesystem::path> roaming_app_data() {
  if (auto p = absolute_env("XDG_CONFIG_HOME")) return p;
  if (auto home = home_folder()) return *home / ".config";
  return std::nullopt;
}

std::optional<std::filesystem::path> local_app_data() {
  if (auto p = absolute_env("XDG_DATA_HOME")) return p;
  if (auto home = home_folder()) return *home / ".local" / "share";
  return std::nullopt;
}

// The home folder stands in for a drive root here, not "/".
std::optional<std::filesystem::path> system_drive_root() { return home_folder(); }

std::optional<std::filesystem::path> desktop_folder() {
  if (auto out = run_capture("xdg-user-dir", {"DESKTOP"})) {
    while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
    // Empty output makes an empty path, which is not absolute, so it falls through to the home
    // folder's Desktop.
    std::filesystem::path p(*out);
    if (p.is_absolute()) return p;
  }
  if (auto home = home_folder()) return *home / "Desktop";
  return std::nullopt;
}

std::optional<std::filesystem::path> start_menu_programs() {
  if (auto data = local_app_data()) return *data / "applications";
  return std::nullopt;
}

}  // namespace velmo::platform
