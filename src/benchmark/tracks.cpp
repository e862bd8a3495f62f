/*
 * Reads the table of tracks from a JSON document embedded in the program and looks identifiers up
 * in it. A document is taken whole or not at all: the first bad row ends the parsing with a
 * message.
 */
#include "benchmark/tracks.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "main/build_settings.hpp"
#include "main/embedded_file.hpp"

VELMO_EMBED_FILE(velmo_benchmark_tracks, "../data/benchmark_tracks.json");

namespace velmo::benchmark {
namespace {

bool is_track_id(std::string_view id) {
  return id.size() >= 8 && id.size() <= 20 && std::ranges::all_of(id, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
         });
}

}  // namespace

std::expected<std::vector<TrackRow>, std::string> parse_benchmark_tracks(std::string_view json) {
  // The last argument turns exceptions off; malformed text comes back as a discarded value.
  auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return std::unexpected("the tracks table is not a JSON array");
  std::vector<TrackRow> rows;
  for (const auto& row : doc) {
    // Exactly two members with both names present leaves no room for a third key. The presence
    // tests come before the reads because indexing a constant object by a missing key is
    // undefined.
    if (!row.is_object() || row.size() != 2 || !row.contains("id") || !row.contains("folder") ||
        !row["id"].is_string() || !row["folder"].is_string()) {
      return std::unexpected("each track is an object of the texts id and folder");
    }
    TrackRow r{row["id"].get<std::string>(), row["folder"].get<std::string>()};
    if (r.id != kNotSet && !is_track_id(r.id)) {
      return std::unexpected("the track id " + r.id + " is not 8 to 20 of a-z, 0-9 and -");
    }
    if (r.folder != kNotSet && r.folder != "tracks" && r.folder != "tracks/zones") {
      return std::unexpected("the track folder " + r.folder + " is neither tracks nor tracks/zones");
    }
    // The search covers the rows accepted so far. Rows that are not set are exempt, so several of
    // them may stand in one table.
    if (r.id != kNotSet && find_track(rows, r.id)) return std::unexpected("the track id " + r.id + " repeats");
    rows.push_back(std::move(r));
  }
  return rows;
}

std::span<const TrackRow> benchmark_tracks() {
  // Built on the first call and kept until the program exits, so the returned span stays valid
  // between calls.
  static const std::vector<TrackRow> table = [] {
    auto rows = parse_benchmark_tracks(VELMO_EMBEDDED_TEXT(velmo_benchmark_tracks));
    return rows ? std::move(*rows) : std::vector<TrackRow>{};
  }();
  return table;
}

const TrackRow* find_track(std::span<const TrackRow> tracks, std::string_view id) {
  if (id == kNotSet) return nullptr;
  auto it = std::ranges::find(tracks, id, &TrackRow::id);
  // Points into the caller's rows and is good only while they stay in place; growing the vector
  // behind them can invalidate it.
  return it == tracks.end() ? nullptr : &*it;
}

}  // namespace velmo::benchmark
