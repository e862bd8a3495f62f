/*
 * Converts the configuration between JSON and its structs. Input, whether file text or an already
 * parsed value, first becomes a tree of JsonNode, and one set of readers fills a fresh Config from
 * it. Output goes the other way through ordered_json, whose insertion order fixes the order of
 * keys in the file. Paths with invalid UTF-8 are refused before any output is built.
 */
#include "settings/config_json.hpp"

#include <array>
#include <cstdint>

#include "main/json_depth.hpp"
#include "main/text.hpp"
#include "settings/json_tree.hpp"

namespace velmo {
namespace {

using settings::JsonNode;
namespace jr = settings::json_read;
using Step = jr::Step;

// Builds the map aside and hands it over only when every value was read as text, so a failure
// leaves `out` unchanged.
Step read_map(const JsonNode& n, TextMap& out) {
  if (n.type != JsonNode::Type::object) return jr::invalid_type(n, "a map");
  TextMap map;
  for (const auto& [key, value] : n.members) {
    std::string text;
    if (auto s = jr::text(value, text); !s) return s;
    map[key] = std::move(text);  // a repeated key keeps its last value
  }
  out = std::move(map);
  return {};
}

// keys and fields are paired by position: index 2 is "dataDir" and &p.dataDir. A new path must go
// to the same place in both arrays, or values land in the wrong member.
Step read_paths(const JsonNode& n, Paths& p) {
  static constexpr std::array<std::string_view, 5> keys = {"gameDir", "taverinExe", "dataDir",
                                                           "cacheDir", "shaderReplace"};
  std::array<std::string*, 5> fields = {&p.gameDir, &p.taverinExe, &p.dataDir, &p.cacheDir,
                                        &p.shaderReplace};
  return jr::record(n, "struct Paths", keys,
                    [&](size_t i, const JsonNode& v) { return jr::text(v, *fields[i]); });
}

// The case numbers are positions in keys, so "hdr" at position 12 is read by case 12. Inserting a
// key in the middle shifts every case after it; the last key falls to default.
Step read_launch(const JsonNode& n, LaunchOptions& l) {
  static constexpr std::array<std::string_view, 14> keys = {
      "console",         "resolution",     "skipIntro",   "streamBudget", "cardBudget",
      "dlssPreset",      "textureSharpness", "subrenderWorkers", "dstorageCacheGb",
      "useMfgUnlocker",  "mfgUnlocker",    "displayMode", "hdr",          "advanced"};
  return jr::record(n, "struct LaunchOptions", keys, [&](size_t i, const JsonNode& v) -> Step {
    switch (i) {
      case 0: return jr::text(v, l.console);
      case 1: return jr::text(v, l.resolution);
      case 2: return jr::flag(v, l.skipIntro);
      case 3: return jr::optional_whole(v, l.streamBudget);
      case 4: return jr::optional_whole(v, l.cardBudget);
      case 5: return jr::text(v, l.dlssPreset);
      case 6: return jr::text(v, l.textureSharpness);
      case 7: {
        std::uint64_t w = 0;
        // 255 is the most a uint8_t holds, so a value within that limit survives the cast below.
        // For a loaded file, load_config then clamps the count further.
        if (auto s = jr::whole(v, 255, "u8", w); !s) return s;
        l.subrenderWorkers = static_cast<std::uint8_t>(w);
        return {};
      }
      case 8: return jr::optional_whole(v, l.dstorageCacheGb);
      case 9: return jr::flag(v, l.useMfgUnlocker);
      case 10: return jr::text(v, l.mfgUnlocker);
      case 11: return jr::text(v, l.displayMode);
      case 12: return jr::text(v, l.hdr);
      default: return jr::text(v, l.advanced);
    }
  });
}

Step read_theme(const JsonNode& n, Theme& t) {
  static constexpr std::array<std::string_view, 2> keys = {"preset", "colors"};
  return jr::record(n, "struct Theme", keys, [&](size_t i, const JsonNode& v) -> Step {
    return i == 0 ? jr::text(v, t.preset) : read_map(v, t.colors);
  });
}

Step read_replaced(const JsonNode& n, Replaced& r) {
  static constexpr std::array<std::string_view, 2> keys = {"before", "wrote"};
  return jr::record(n, "struct Replaced", keys, [&](size_t i, const JsonNode& v) -> Step {
    return read_map(v, i == 0 ? r.before : r.wrote);
  });
}

Step read_config(const JsonNode& n, Config& c) {
  static constexpr std::array<std::string_view, 8> keys = {
      "paths", "launch", "theme", "language", "shortcutsAsked", "installDir", "savesOffered",
      "ps5ProReplaced"};
  return jr::record(n, "struct Config", keys, [&](size_t i, const JsonNode& v) -> Step {
    switch (i) {
      case 0: return read_paths(v, c.paths);
      case 1: return read_launch(v, c.launch);
      case 2: return read_theme(v, c.theme);
      case 3: return jr::text(v, c.language);
      case 4: return jr::flag(v, c.shortcutsAsked);
      case 5: return jr::text(v, c.installDir);
      case 6: return jr::flag(v, c.savesOffered);
      default:
        // null means the same as no record; anything else is read as a Replaced into fresh, empty
        // maps.
        if (v.type == JsonNode::Type::null) {
          c.ps5ProReplaced.reset();
          return {};
        }
        c.ps5ProReplaced.emplace();
        return read_replaced(v, *c.ps5ProReplaced);
    }
  });
}

// Reading starts from a Config with its default member values, so a field that is not read keeps
// its default; on an error the partly filled record is dropped.
Result<Config> config_from_node(const JsonNode& n) {
  Config c;
  if (auto s = read_config(n, c); !s) return fail(s.error());
  return c;
}

constexpr std::string_view kBadPath = "path contains invalid UTF-8 characters";

nlohmann::ordered_json map_json(const TextMap& m) {
  auto j = nlohmann::ordered_json::object();
  for (const auto& [k, v] : m) j[k] = v;
  return j;
}

// An unset number is written as null, so the key is present either way.
nlohmann::ordered_json optional_number(const std::optional<std::uint64_t>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// Passes an earlier failure on. dump throws on text that is not valid UTF-8, which can still
// happen here because only the path fields are checked beforehand; the exception becomes an error.
Result<std::string> dump(const Result<nlohmann::ordered_json>& j, int indent) {
  if (!j) return fail(j.error());
  try {
    return j->dump(indent);
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace

Result<Config> parse_config_json(std::string_view text) {
  auto tree = settings::parse_json_strict(text);
  if (!tree) return fail(tree.error());
  return config_from_node(*tree);
}

// Its tree is built by recursion: a value deeper than the file reader takes is refused first.
template <class Json>
Result<Config> config_from_any_value(const Json& value) {
  if (nests_deeper_than(value)) {
    return fail(fmt::format("recursion limit exceeded: the configuration nests more than {} levels deep", kMaxJsonDepth));
  }
  return config_from_node(settings::json_node_from(value));
}

// Two overloads, because nlohmann::json and ordered_json are distinct types; the template does the
// work for both.
Result<Config> config_from_value(const nlohmann::json& value) { return config_from_any_value(value); }

Result<Config> config_from_value(const nlohmann::ordered_json& value) { return config_from_any_value(value); }

Result<nlohmann::ordered_json> launch_options_to_json(const LaunchOptions& l) {
  if (!is_valid_utf8(l.mfgUnlocker)) return fail(std::string(kBadPath));
  nlohmann::ordered_json j;
  j["console"] = l.console;
  j["resolution"] = l.resolution;
  j["skipIntro"] = l.skipIntro;
  j["streamBudget"] = optional_number(l.streamBudget);
  j["cardBudget"] = optional_number(l.cardBudget);
  j["dlssPreset"] = l.dlssPreset;
  j["textureSharpness"] = l.textureSharpness;
  j["subrenderWorkers"] = l.subrenderWorkers;
  j["dstorageCacheGb"] = optional_number(l.dstorageCacheGb);
  j["useMfgUnlocker"] = l.useMfgUnlocker;
  j["mfgUnlocker"] = l.mfgUnlocker;
  j["displayMode"] = l.displayMode;
  j["hdr"] = l.hdr;
  j["advanced"] = l.advanced;
  return j;
}

Result<nlohmann::ordered_json> config_to_json(const Config& c) {
  for (const std::string* p : {&c.paths.gameDir, &c.paths.taverinExe, &c.paths.dataDir,
                               &c.paths.cacheDir, &c.paths.shaderReplace, &c.installDir}) {
    if (!is_valid_utf8(*p)) return fail(std::string(kBadPath));
  }
  auto launch = launch_options_to_json(c.launch);
  if (!launch) return fail(launch.error());
  nlohmann::ordered_json j;
  auto& paths = j["paths"];
  // ordered_json stores members in a vector, so a new key in j may move them and leave `paths`
  // dangling; its five values are set before j["launch"] is added.
  paths["gameDir"] = c.paths.gameDir;
  paths["taverinExe"] = c.paths.taverinExe;
  paths["dataDir"] = c.paths.dataDir;
  paths["cacheDir"] = c.paths.cacheDir;
  paths["shaderReplace"] = c.paths.shaderReplace;
  j["launch"] = std::move(*launch);
  j["theme"]["preset"] = c.theme.preset;
  j["theme"]["colors"] = map_json(c.theme.colors);
  j["language"] = c.language;
  j["shortcutsAsked"] = c.shortcutsAsked;
  j["installDir"] = c.installDir;
  j["savesOffered"] = c.savesOffered;
  // Without a preset in force the key is left out, not written as null; the reader takes null as
  // well.
  if (c.ps5ProReplaced) {
    j["ps5ProReplaced"]["before"] = map_json(c.ps5ProReplaced->before);
    j["ps5ProReplaced"]["wrote"] = map_json(c.ps5ProReplaced->wrote);
  }
  return j;
}

// An indent of 2 spreads the text over lines; -1 puts all of it on one line.
Result<std::string> config_text_pretty(const Config& c) { return dump(config_to_json(c), 2); }
Result<std::string> config_text_compact(const Config& c) { return dump(config_to_json(c), -1); }

}  // namespace velmo
