// The update's progress sink and log line, and how release failures are told apart and mapped
// to the texts the page recognises.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"
#include "updater/install_progress.hpp"

namespace velmo::updater {
namespace {

// Keeps each event in arrival order. The name is copied out of the string_view, which need not
// outlive the call, and the payload is copied with it. ordered_json keeps keys in insertion order,
// so the tests can compare dump() with exact text.
struct RecordingSink : EventSink {
  std::vector<std::pair<std::string, nlohmann::ordered_json>> events;
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    events.emplace_back(std::string(event), payload);
  }
};

// A file that cannot be opened gives "", so a match with non-empty text also proves that the file
// exists.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Three calls go in and two events come out: the "source" call becomes a log line, so
// "downloading" sits at index 1. A total of nullopt is sent as null, not left out.
TEST(UpdateProgressSink, SendsStagesToTheWindowAndSourceNotesToTheLog) {
  test::TempDir dir;
  auto events = std::make_shared<RecordingSink>();
  auto sink = update_progress_sink(dir.path(), App{events});
  sink("checking", "Fetching checksums for v2.1.5 from GitHub…", 0, 123);
  sink("source", "SHA256SUMS.txt of v2.1.5 from GitHub", 0, std::nullopt);
  sink("downloading", "Downloading Velmo v2.1.5 from GitHub…", 10, std::nullopt);

  ASSERT_EQ(events->events.size(), 2u);
  EXPECT_EQ(events->events[0].first, "update-progress");
  EXPECT_EQ(events->events[0].second.dump(),
            R"({"stage":"checking","message":"Fetching checksums for v2.1.5 from GitHub…","bytes":0,"total":123})");
  EXPECT_EQ(events->events[1].second.dump(),
            R"({"stage":"downloading","message":"Downloading Velmo v2.1.5 from GitHub…","bytes":10,"total":null})");
  // The logs folder did not exist; the first line makes it.
  EXPECT_EQ(read_file(dir.path() / "logs" / "launcher.log"),
            "[updater] SHA256SUMS.txt of v2.1.5 from GitHub\n");
}

TEST(UpdateProgressSink, ALogThatCannotBeWrittenIsPassedOver) {
  test::TempDir dir;
  // A file where the logs folder should be: neither the folder nor the log can be made.
  std::ofstream(dir.path() / "logs") << "x";
  // The temporary stream above closes at the end of its statement, so "x" is on disk before this
  // call, which has to return normally and leave that content alone.
  log_updater_line(dir.path(), "lost");
  EXPECT_EQ(read_file(dir.path() / "logs"), "x");
}

TEST(InstallProgressRecord, WritesTheFallbackNoteOnlyWhenThereIsOne) {
  // bytes and total keep their defaults and still appear, as 0 and null. The fallback key differs:
  // the dumps in the first test do not have it.
  InstallProgress p{.stage = "fallback", .message = "m", .fallback = FallbackNote{"2.0.0", "2.1.5"}};
  EXPECT_EQ(to_json(p).dump(),
            R"({"stage":"fallback","message":"m","bytes":0,"total":null,"fallback":{"wanted":"2.0.0","latest":"2.1.5"}})");
}

TEST(GitHubErrors, AreToldApartByWhatTheChainHolds) {
  Error refused = Error::marked(RateLimited{"api.github.com"}, Error("HTTP 403"));
  Error unreachable = Error::marked(Unreachable{"api.github.com"}, Error("Connection refused"));
  // Carries no mark: the system error itself makes this a connection failure, and the context put
  // on top does not hide it.
  Error os = Error::os(104, "Connection reset by peer").context("Reading x");
  Error missing = Error::marked(NotFound{"https://x"});
  Error missing_beside_unreachable = Error::marked(Unreachable{"h"}, missing);
  Error limited_over_unreachable = Error::marked(RateLimited{"h"}, unreachable);
  Error plain = Error("The answer of x is too large");

  struct Case {
    const Error& error;
    bool rate_limited, not_found, connection;
    std::string_view mapped_prefix;
  };
  // Where marks meet, not-found beats unreachable: missing_beside_unreachable holds both, yet is
  // no connection failure and stays unmapped. A rate limit over an unreachable host counts as
  // both, and the mapping picks the rate-limit text.
  for (const auto& [error, rate_limited, not_found, connection, prefix] : std::initializer_list<Case>{
           {refused, true, false, false, kGitHubRateLimitedText},
           {unreachable, false, false, true, kGitHubUnreachableText},
           {os, false, false, true, kGitHubUnreachableText},
           {missing, false, true, false, ""},
           {missing_beside_unreachable, false, true, false, ""},
           {limited_over_unreachable, true, false, true, kGitHubRateLimitedText},
           {plain, false, false, false, ""},
       }) {
    SCOPED_TRACE(error.text());
    EXPECT_EQ(is_rate_limited_error(error), rate_limited);
    EXPECT_EQ(has_not_found_error(error), not_found);
    EXPECT_EQ(is_connection_failure(error), connection);
    std::string mapped = map_github_error(error.context("Checking GitHub for Velmo releases")).text();
    // An empty prefix stands for an error that the mapping must hand back with its text unchanged.
    if (prefix.empty()) {
      EXPECT_EQ(mapped, "Checking GitHub for Velmo releases: " + error.text());
    } else {
      EXPECT_EQ(mapped, std::string(prefix) + ": Checking GitHub for Velmo releases: " + error.text());
    }
  }
}

}  // namespace
}  // namespace velmo::updater
