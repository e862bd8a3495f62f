// A valid setup for running the core: the fake core as taverin.exe, a game folder holding the
// game's executable, a data folder and a cache folder, and the configuration naming them.
#pragma once

#include <filesystem>

#include "process/fake_core_fixture.hpp"
#include "settings/config.hpp"

namespace velmo::test {

struct RunRig {
  RunRig() {
    game = core.dir() / "game";
    data = core.dir() / "data";
    cache = core.dir() / "cache";
    core.dir().write("game/game_scarlett_master.exe", "game");
    std::filesystem::create_directories(data);
    config.paths.gameDir = game.string();
    config.paths.taverinExe = core.exe().string();
    config.paths.dataDir = data.string();
    config.paths.cacheDir = cache.string();
  }

  FakeCore core;
  std::filesystem::path game, data, cache;
  Config config;
};

}  // namespace velmo::test
