// The release check against the loopback server: the version rules, the strict reading of the
// release record, the run's cache with its rate-limit memory, and the answer's size cap.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"
#include "support/test_release_hosts.hpp"
#include "support/tls_server.hpp"
#include "updater/install_progress.hpp"
#include "updater/release_check.hpp"
#include "updater/updater_commands.hpp"

namespace velmo::updater {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::TlsServer;

const ReleaseHosts& hosts() { return test::kTestReleaseHosts; }

const std::string kLatestPath = "/repos/velmo-launcher/velmo/releases/latest";

// Doubled braces come out as single ones. The arguments are inserted without JSON escaping, so a
// tag must not hold a quote. The default assets keep their v2.1.5 addresses whatever the tag is.
std::string release_json(std::string tag, std::string assets_json =
                                              R"([{"name":"velmo-win64.zip","size":123,
  "browser_download_url":"https://github.com/velmo-launcher/velmo/releases/download/v2.1.5/velmo-win64.zip"},
 {"name":"SHA256SUMS.txt","size":100,
  "browser_download_url":"https://github.com/velmo-launcher/velmo/releases/download/v2.1.5/SHA256SUMS.txt"}])") {
  return fmt::format(R"({{"tag_name":"{}","name":"Velmo {}","body":"Notes","html_url":"https://github.com/velmo-launcher/velmo/releases/tag/{}","assets":{}}})",
                     tag, tag, tag, assets_json);
}

TEST(ReleaseVersion, ComparesAsReleasesAreNumbered) {
  struct Case {
    const char* current;
    const char* candidate;
    bool newer;
  };
  // Spaces around the candidate and a leading v or V are ignored, and two parts are enough: " V2.2
  // " beats 2.1.4, while 2.1 does not beat 2.1.0. A pre-release ranks below its release. Suffixes
  // compare as text, not as numbers, so rc2 beats rc10 because '2' sorts after '1'. What cannot be
  // read as a version, on either side, gives false: a fourth part, an empty part, build data, or a
  // number too large for 64 bits.
  for (auto [current, candidate, newer] : std::initializer_list<Case>{
           {"2.1.4", "2.1.5", true},
           {"2.1.4", "v2.1.5", true},
           {"2.1.4", " V2.2 ", true},
           {"2.1.5", "2.1.4", false},
           {"2.1.4", "2.1.4", false},
           {"2.1.0", "2.1", false},
           {"2.1.4", "2.1.4-beta", false},
           {"2.1.4-rc1", "2.1.4", true},
           {"2.1.4-rc10", "2.1.4-rc2", true},
           {"2.1.4-rc2", "2.1.4-rc", false},
           {"2.1.4", "10.0.0", true},
           {"2.1.4", "+3.0.0", true},
           {"2.1.4", "v", false},
           {"2.1.4", "", false},
           {"2.1.4", "2.1a.5", false},
           {"2.1.4", "3.0.0.", false},
           {"2.1.4", "3.0.0.1", false},
           {"2.1.4", "3..0", false},
           {"2.1.4", "2.1.5+build", false},
           {"2.1.4", "99999999999999999999.0.0", false},
           {"garbage", "3.0.0", false},
       }) {
    EXPECT_EQ(is_newer_version(current, candidate), newer) << current << " -> " << candidate;
  }
}

TEST(ReleaseAnswer, BuildsTheUpdateRecord) {
  auto info = read_release_answer(release_json("v2.1.5"), "2.1.4", hosts());
  ASSERT_TRUE(info) << info.error().text();
  // The tag loses its v in latestVersion, while releaseName and the addresses keep theirs. The
  // exact text also fixes the order of the keys.
  EXPECT_EQ(to_json(*info).dump(),
            R"({"currentVersion":"2.1.4","latestVersion":"2.1.5","updateAvailable":true,)"
            R"("releaseName":"Velmo v2.1.5","releaseUrl":"https://github.com/velmo-launcher/velmo/releases/tag/v2.1.5",)"
            R"("notes":"Notes","assetUrl":"https://github.com/velmo-launcher/velmo/releases/download/v2.1.5/velmo-win64.zip",)"
            R"("assetSize":123,"checksumsUrl":"https://github.com/velmo-launcher/velmo/releases/download/v2.1.5/SHA256SUMS.txt"})");

  // The archive's name in any letter case; without it nothing is available, however new.
  auto upper = read_release_answer(
      release_json("2.1.5", R"([{"name":"VELMO-Win64.ZIP","browser_download_url":"https://x/a"}])"), "2.1.4", hosts());
  ASSERT_TRUE(upper);
  EXPECT_TRUE(upper->update_available);
  // An asset without a size is recorded with size 0, not with an empty optional.
  EXPECT_EQ(upper->asset_size, 0u);
  // A missing checksum list does not make the update unavailable here; the download refuses such a
  // release later.
  EXPECT_EQ(upper->checksums_url, std::nullopt);
  auto bare = read_release_answer(release_json("9.0.0", "[]"), "2.1.4", hosts());
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->update_available);
  EXPECT_EQ(bare->asset_url, std::nullopt);

  // A tag that is no version still gives a record.
  auto vv = read_release_answer(R"({"tag_name":"vV2.0","name":"  ","html_url":"",
      "body":null,"assets":[{"name":"velmo-win64.zip","browser_download_url":"https://x/a"}]})",
                                "2.1.4", hosts());
  ASSERT_TRUE(vv) << vv.error().text();
  // Both leading letters of "vV2.0" are dropped. The blank name falls back to the tag as written,
  // the empty page address to the latest-release page, and the null body to "".
  EXPECT_EQ(vv->latest_version, "2.0");
  EXPECT_EQ(vv->release_name, "vV2.0");
  EXPECT_EQ(vv->release_url, "https://github.com/velmo-launcher/velmo/releases/latest");
  EXPECT_EQ(vv->notes, "");
  auto only_v = read_release_answer(R"({"tag_name":" v ","assets":[{"name":"velmo-win64.zip","browser_download_url":"u"}]})", "2.1.4", hosts());
  ASSERT_TRUE(only_v);
  // Trimming " v " and dropping its letter leaves an empty version, which is never newer. The name
  // falls back to the raw tag, spaces included.
  EXPECT_EQ(only_v->latest_version, "");
  EXPECT_FALSE(only_v->update_available);
  EXPECT_EQ(only_v->release_name, " v ");
}

TEST(ReleaseAnswer, RefusesWhatIsNoReleaseRecord) {
  // Required fields and repeated fields are checked both at the top level and inside an asset. A
  // repeated field is an error rather than a case of the last one winning, even in an asset that
  // is not the archive.
  for (auto [text, message] : std::initializer_list<std::pair<const char*, const char*>>{
           {R"({"name":"x"})", "missing field `tag_name`"},
           {R"({"tag_name":"1","tag_name":"2"})", "duplicate field `tag_name`"},
           {R"({"tag_name":"1","assets":[{"name":"a"}]})", "missing field `browser_download_url`"},
           {R"({"tag_name":"1","assets":[{"name":"a","name":"b","browser_download_url":"u"}]})",
            "duplicate field `name`"},
       }) {
    auto r = read_release_answer(text, "2.1.4", hosts());
    ASSERT_FALSE(r) << text;
    EXPECT_TRUE(r.error().text().starts_with("Parsing the GitHub release metadata: " + std::string(message)))
        << r.error().text();
  }
  // Text after the closing brace and a negative size are refused. Surrounding white space, unknown
  // fields and an absent assets list are accepted, as the last line of this test shows.
  EXPECT_FALSE(read_release_answer(R"({"tag_name":"1"} x)", "2.1.4"));
  EXPECT_FALSE(read_release_answer(R"({"tag_name":"1","assets":[{"name":"a","browser_download_url":"u","size":-1}]})", "2.1.4"));
  EXPECT_TRUE(read_release_answer("  {\"tag_name\":\"1\",\"other\":[1,2]}\n ", "2.1.4"));
}

class ReleaseCheck : public ::testing::Test {
 protected:
  // The lambda reads now through this at each call, so a test moves the cache's clock by changing
  // now. As now is declared after cache, the clock must not be read before the fixture is fully
  // built.
  ReleaseCheckCache cache{[this] { return now; }};
  std::chrono::steady_clock::time_point now{};
  TlsServer server;
  // Built from server, so it must be declared after it; members are destroyed in reverse order,
  // which removes the seam before the server goes.
  test::ScopedHttpSeam seam{server.seam()};

  Result<UpdateInfo> check() { return check_latest_release(cache, hosts()); }
};

TEST_F(ReleaseCheck, TwoChecksMakeOneRequest) {
  server.on(kLatestPath, Reply::text(release_json("v2.1.5")));
  auto first = check();
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_TRUE(first->update_available);
  auto second = check();
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(server.request_count(), 1u);

  // Dropping the stored release is what makes the next check ask again. The clock has not moved,
  // so expiry plays no part in the second request.
  cache.forget_release();
  ASSERT_TRUE(check());
  EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(ReleaseCheck, ARefusalIsRememberedForFifteenMinutes) {
  server.on(kLatestPath, Reply::status_only(403));
  auto refused = check();
  ASSERT_FALSE(refused);
  // 36 is the length of ": Checking GitHub for Velmo releases", so the comparison covers the
  // mapped text and the first context and leaves the rest to the next check.
  EXPECT_EQ(refused.error().text().substr(0, std::string_view(kGitHubRateLimitedText).size() + 36),
            std::string(kGitHubRateLimitedText) + ": Checking GitHub for Velmo releases");
  EXPECT_TRUE(refused.error().text().find("api.github.com refuses requests for now") != std::string::npos);
  EXPECT_EQ(server.request_count(), 1u);

  now += 10min;
  auto remembered = check();
  ASSERT_FALSE(remembered);
  // The remembered refusal has the mapped text but lacks the "Checking GitHub" context of the
  // first one, as no request was made this time.
  EXPECT_EQ(remembered.error().text(),
            std::string(kGitHubRateLimitedText) + ": api.github.com refuses requests for now");
  EXPECT_EQ(server.request_count(), 1u);

  // A failed install forgets only a release, never the refusal.
  cache.forget_release();
  // 10 min + 4 min 59 s is one second short of the limit, so the refusal still holds. The further
  // second below reaches 15 min exactly, and at that moment the service is asked again.
  now += 4min + 59s;
  EXPECT_FALSE(check());
  EXPECT_EQ(server.request_count(), 1u);

  now += 1s;
  server.on(kLatestPath, Reply::text(release_json("v2.1.5")));
  auto asked = check();
  ASSERT_TRUE(asked) << asked.error().text();
  EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(ReleaseCheck, OtherFailuresAreNotRemembered) {
  server.on(kLatestPath, Reply::status_only(404));
  auto missing = check();
  ASSERT_FALSE(missing);
  // A missing release is no connection failure: not mapped.
  EXPECT_TRUE(missing.error().text().starts_with("Checking GitHub for Velmo releases: "))
      << missing.error().text();
  server.on(kLatestPath, Reply::status_only(503));
  auto down = check();
  ASSERT_FALSE(down);
  // A 503 counts as a host that cannot be reached and is mapped, unlike the 404 before it.
  EXPECT_TRUE(down.error().text().starts_with(std::string(kGitHubUnreachableText) +
                                              ": Checking GitHub for Velmo releases: api.github.com cannot be reached"))
      << down.error().text();
  server.on(kLatestPath, Reply::text(R"({"tag_name":"1","tag_name":"2"})"));
  auto bad = check();
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text().starts_with("Parsing the GitHub release metadata: duplicate field"));
  // Each of the three checks reached the server. Had one failure been kept, the count would be
  // lower and the next check would have repeated the old text.
  EXPECT_EQ(server.request_count(), 3u);
}

TEST_F(ReleaseCheck, ReadsFourMebibytesAndNotAByteMore) {
  std::string head = R"({"tag_name":"v2.1.5","body":")";
  std::string tail = R"("})";
  // The filler takes what head and tail leave of the limit, so the whole answer, not just the
  // notes, measures exactly kReleaseAnswerLimit.
  std::string exact = head + std::string(kReleaseAnswerLimit - head.size() - tail.size(), 'a') + tail;
  ASSERT_EQ(exact.size(), kReleaseAnswerLimit);
  server.on(kLatestPath, Reply::text(exact));
  auto read = check();
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->notes.size(), exact.size() - head.size() - tail.size());

  // Without this the stored release would answer the next check and the larger reply would never
  // be read.
  cache.forget_release();
  // The rest of exact follows one extra "a", giving valid JSON of limit + 1 bytes, so only the
  // size can be the reason for refusal.
  server.on(kLatestPath, Reply::text(head + "a" + exact.substr(head.size())));
  auto large = check();
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().text(),
            "Checking GitHub for Velmo releases: The answer of "
            "https://api.github.com/repos/velmo-launcher/velmo/releases/latest is too large");

  // Chunked, so no announced length stops it early.
  Reply chunked = Reply::text("");
  chunked.framing = Reply::Framing::chunked;
  // The middle piece alone fills the limit, so head and tail push the total over it. The reader
  // has to find this out by counting. No forget_release() is needed, as the failure before was not
  // stored.
  chunked.body = {{.bytes = head}, {.bytes = std::string(kReleaseAnswerLimit, 'a')}, {.bytes = tail}};
  server.on(kLatestPath, chunked);
  EXPECT_FALSE(check());
}

TEST_F(ReleaseCheck, ReadsOnlyFromTheService) {
  auto transport = make_release_transport(15s, 20s, hosts());
  ASSERT_TRUE(transport);
  // The second address is on the mirror's host: it may serve the archive, but not versions or
  // checksums. Both are refused before a connection is made, hence the count of 0 below.
  for (std::string url : {"https://evil.example/repos/velmo-launcher/velmo/releases/latest",
                          "https://dl.velmo-launcher.org/launcher/velmo/releases/download/v1/SHA256SUMS.txt"}) {
    auto r = fetch_release_info(*transport, url, hosts());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Checking GitHub for Velmo releases: Refusing to read " + url +
                                    ": versions and checksums come from GitHub only");
  }
  EXPECT_EQ(server.request_count(), 0u);

  server.on(kLatestPath, Reply::redirect("https://evil.example/latest"));
  auto redirected = check();
  ASSERT_FALSE(redirected);
  EXPECT_TRUE(redirected.error().text().find("evil.example") != std::string::npos)
      << redirected.error().text();
  // The one request is the one that got the redirect; its target was not asked.
  EXPECT_EQ(server.request_count(), 1u);

  // The byte 0xFF occurs nowhere in valid UTF-8. The answer is refused while it is being read, so
  // the failure speaks of reading and not of parsing.
  server.on(kLatestPath, Reply::text("{\"tag_name\":\"\xff\"}"));
  auto not_text = check();
  ASSERT_FALSE(not_text);
  EXPECT_EQ(not_text.error().text(),
            "Checking GitHub for Velmo releases: Reading "
            "https://api.github.com/repos/velmo-launcher/velmo/releases/latest: stream did not "
            "contain valid UTF-8");
}

TEST(CheckUpdateCommand, ABuildWithoutAReleaseSourceSaysSoAndAsksNothing) {
  test::TempDir dir;
  TlsServer server;
  // With the seam in place a request would reach the loopback server and be counted, so the 0
  // below means that none was sent.
  test::ScopedHttpSeam seam(server.seam());
  auto answer = check_update(Launcher::create(dir.path()));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), kNoReleaseSource);
  EXPECT_EQ(server.request_count(), 0u);
  std::ifstream log(dir.path() / "logs" / "launcher.log");
  std::stringstream text;
  text << log.rdbuf();
  // The caller gets the bare text, while the log line adds what failed. The log is compared as a
  // whole, so the failure has to be written exactly once.
  EXPECT_EQ(text.str(), "[updater] The update check failed: " + std::string(kNoReleaseSource) + "\n");
}

}  // namespace
}  // namespace velmo::updater
