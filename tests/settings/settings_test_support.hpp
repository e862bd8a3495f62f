// A machine for the configuration tests: no environment, no drives, folders the test chooses.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "settings/machine.hpp"

namespace velmo::test {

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
