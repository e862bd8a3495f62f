/*
 * Checks that the built-in tracks table has its reference row first and can be searched by id, and
 * that parsing a malformed table returns one exact message.
 */
#include "benchmark/tracks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmo::benchmark {
namespace {

TEST(BenchmarkTracks, TheBuiltInTableHoldsTenRowsAndOnlyTheReferenceTrackIsKnown) {
  auto tracks = benchmark_tracks();
  ASSERT_EQ(tracks.size(), 10u);
  EXPECT_EQ(tracks[0].id, "nevrel-reference");
  EXPECT_NE(find_track(tracks, "nevrel-reference"), nullptr);
  EXPECT_EQ(find_track(tracks, "not set"), nullptr);
  // Each text breaks a single rule: "short" has five characters where eight are the least, and the
  // last table holds two rows that are valid by themselves, so only the repeat can be refused.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {R"({"id": "x"})", "the tracks table is not a JSON array"},
      {R"([{"id": "short", "folder": "tracks"}])", "the track id short is not 8 to 20 of a-z, 0-9 and -"},
      {R"([{"id": "nevrel-reference", "folder": "elsewhere"}])",
       "the track folder elsewhere is neither tracks nor tracks/zones"},
      {R"([{"id": "nevrel-reference", "folder": "tracks"}, {"id": "nevrel-reference", "folder": "tracks"}])",
       "the track id nevrel-reference repeats"},
  };
  for (const auto& [text, message] : bad) {
    auto parsed = parse_benchmark_tracks(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), message);
  }
}

}  // namespace
}  // namespace velmo::benchmark
