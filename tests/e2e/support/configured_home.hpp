// A home folder whose launcher has the game and the fake core in place, so that it starts past
// the first-run form.
#pragma once

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/fake_programs.hpp"

namespace velmo::e2e {

// Writes the configuration (with `extra` merged over it) and answers the fake core's path.
inline std::filesystem::path lay_out_configured_home(const std::filesystem::path& home,
                                                     const nlohmann::json& extra = nlohmann::json::object()) {
  namespace fs = std::filesystem;
  auto core = test::install_fake("fake_core", home / "core", "taverin.exe");
  fs::create_directories(home / "game");
  // The fake game folder holds only its executable.
  std::ofstream(home / "game" / "game_scarlett_master.exe") << "game";
  fs::create_directories(home / "data");
  nlohmann::json config = {{"paths",
                            {{"gameDir", (home / "game").string()},
                             {"taverinExe", core.string()},
                             {"dataDir", (home / "data").string()},
                             {"cacheDir", (home / "cache").string()}}},
                           // A returning player, past the one-time shortcuts question and the saves
                           // offer: the offer would otherwise follow whatever saves other tests leave
                           // on this machine's drives.
                           {"shortcutsAsked", true},
                           {"savesOffered", true}};
  config.update(extra);
  const auto folder = home / "config" / "app.velmo.launcher";
  fs::create_directories(folder);
  std::ofstream(folder / "launcher-config.json") << config.dump(2) << '\n';
  return core;
}

}  // namespace velmo::e2e
