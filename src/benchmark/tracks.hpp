// The tracks the benchmark tool can drive: each identifier with the folder of the tool that
// holds its track file. The table is the document data/benchmark_tracks.json, which the page's
// build reads too, so the two never differ. A value this build does not know is "not set": an
// identifier not set is never offered nor accepted, and a track whose folder is not set cannot
// be run.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::benchmark {

struct TrackRow {
  std::string id;      // 8 to 20 of a-z, 0-9 and "-", or "not set"
  std::string folder;  // "tracks", "tracks/zones" (one path component), or "not set"
};

// The rows of a tracks document in order, or what is wrong with it.
std::expected<std::vector<TrackRow>, std::string> parse_benchmark_tracks(std::string_view json);
// The built-in table, read once; empty when the document does not read.
std::span<const TrackRow> benchmark_tracks();
// The row of an identifier that is set and equals `id` byte for byte.
const TrackRow* find_track(std::span<const TrackRow> tracks, std::string_view id);

}  // namespace velmo::benchmark
