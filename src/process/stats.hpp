// Play and shader statistics: the record kept in launcher-stats.json, its strict reader, its
// writers (pretty for the file, compact for the page) and its comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/events.hpp"
#include "main/file_helpers.hpp"

namespace velmo {

inline constexpr std::string_view kStatsFileName = "launcher-stats.json";
inline constexpr std::string_view kLauncherStatsEvent = "launcher-stats";

// The setup for which the pipeline list was last completely prepared.
struct PreparedFor {
  std::string exeSha256;
  std::string gpu;
  std::string driver;
  std::string cacheDir;
  bool operator==(const PreparedFor&) const = default;
};

struct Stats {
  std::optional<std::uint64_t> known;
  std::optional<std::uint64_t> madeBefore;
  std::optional<std::uint64_t> bad;
  std::optional<std::uint64_t> ready;
  std::optional<double> lastCheckSecs;
  std::optional<double> lastFullPrecompileSecs;
  std::optional<std::uint64_t> lastFullPrecompileAt;
  std::optional<std::uint64_t> lastFullPrecompileMade;
  std::optional<std::uint64_t> lastStartAt;
  std::optional<std::uint64_t> lastStopAt;
  std::optional<PreparedFor> preparedFor;
};

// Field by field; seconds compare numerically, so a NaN equals nothing.
bool stats_equal(const Stats& a, const Stats& b);

// The file's text; anything that breaks its rules gives the empty record.
Stats parse_stats(std::string_view text);
// launcher-stats.json in the folder; never fails.
Stats load_stats(const std::filesystem::path& folder);

// The file's layout: two-space indent, no line break after the final brace.
std::string stats_file_text(const Stats& s);
// The compact form the page receives.
nlohmann::ordered_json stats_json(const Stats& s);

// Writes the file whole through atomic replacement, then announces the record to the page.
// A failed write is dropped; the event goes out either way.
void write_and_announce_stats(const std::filesystem::path& folder, const Stats& s, const App& app,
                              const ReplaceOps& ops = {});

}  // namespace velmo
