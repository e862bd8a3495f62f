// A machine for the configuration tests: no environment, no drives, folders the test chooses;
// and a small package whose game folders the tests lay out themselves.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "settings/machine.hpp"
#include "support/temp_dir.hpp"

namespace velmo::test {

// The sizes are those of the files lay_game writes.
inline const GameFiles kQuickEntries = {{"data.rpf", 4, std::nullopt},
                                        {"game_scarlett_master.exe", 3, std::nullopt}};

// A game folder of kQuickEntries at `rel`; an incomplete one holds only the executable.
inline std::filesystem::path lay_game(const TempDir& dir, std::string_view rel,
                                      bool complete = true) {
  dir.write(std::string(rel) + "/game_scarlett_master.exe", "exe");
  if (complete) dir.write(std::string(rel) + "/data.rpf", "data");
  return dir / rel;
}

struct FakeMachine {
  std::map<std::string, std::string> env;
  std::optional<std::filesystem::path> working;
  std::optional<std::filesystem::path> exe;
  std::optional<std::filesystem::path> home;
  DriveRoots drives;
  std::optional<std::uint64_t> vram;
  const GameFiles* entries = nullptr;
  int vram_probes = 0;

  Machine machine() {
    Machine m;
    m.env = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    m.working_folder = [this] { return working; };
    m.executable = [this] { return exe; };
    m.user_folder = [this] { return home; };
    m.drives = [this] { return drives; };
    m.vram_bytes = [this] {
      ++vram_probes;
      return vram;
    };
    m.entries = entries;
    return m;
  }
};

}  // namespace velmo::test
