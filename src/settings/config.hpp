// The launcher's configuration: what it remembers between runs and what the player edits.
// Plain values; the JSON forms live in config_json.hpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace velmo {

// Text paths; the empty text means "not set".
struct Paths {
  std::string gameDir;
  std::string taverinExe;
  std::string dataDir;
  std::string cacheDir;
  std::string shaderReplace;
  bool operator==(const Paths&) const = default;
};

// The defaults here are exactly what default_launch_options() returns.
struct LaunchOptions {
  std::string console = "series-s";
  std::string resolution = "default";
  bool skipIntro = false;
  std::optional<std::uint64_t> streamBudget;  // MB; none = not set
  std::optional<std::uint64_t> cardBudget;    // MB; none = not set
  std::string dlssPreset = "default";
  std::string textureSharpness = "default";
  std::uint8_t subrenderWorkers = 8;
  std::optional<std::uint64_t> dstorageCacheGb;  // GB; none = not set
  bool useMfgUnlocker = false;
  std::string mfgUnlocker;
  std::string displayMode = "default";
  std::string hdr = "off";
  std::string advanced;
  bool operator==(const LaunchOptions&) const = default;
};

// Maps are kept in ascending byte order of their keys, which std::map<std::string> gives.
using TextMap = std::map<std::string, std::string>;

struct Theme {
  std::string preset = "velmo";
  TextMap colors;
  bool operator==(const Theme&) const = default;
};

// What the PS5 Pro graphics preset replaced; only the front end interprets it.
struct Replaced {
  TextMap before;
  TextMap wrote;
  bool operator==(const Replaced&) const = default;
};

struct Config {
  Paths paths;
  LaunchOptions launch;
  Theme theme;
  std::string language;
  bool shortcutsAsked = false;
  std::string installDir;
  bool savesOffered = false;
  std::optional<Replaced> ps5ProReplaced;  // none: the preset is not in force
  bool operator==(const Config&) const = default;
};

LaunchOptions default_launch_options();

}  // namespace velmo
