// A home folder whose launcher has the game and the fake core in place, so that it starts past
// the first-run form.
#pragma once

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"

namespace velmo::e2e {

// Writes the configuration (with `extra` merged over it) and answers the fake core's path.
inline std::filesystem::path lay_out_configured_home(const test::TempDir& home,
                                                     const nlohmann::json& extra = nlohmann::json::object()) {
  auto core = test::install_fake("fake_core", home.path() / "core", "taverin.exe");
  home.write("game/game_scarlett_master.exe", "game");
  std::filesystem::create_directories(home.path() / "data");
  nlohmann::json config = {{"paths",
                            {{"gameDir", (home.path() / "game").string()},
                             {"taverinExe", core.string()},
                             {"dataDir", (home.path() / "data").string()},
                             {"cacheDir", (home.path() / "cache").string()}}},
                            {"shortcutsAsked", true}};
  config.update(extra);
  const auto folder = home.path() / "config" / "app.velmo.launcher";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "launcher-config.json") << config.dump(2) << '\n';
  return core;
}

}  // namespace velmo::e2e
