// Which release a self-install downloads, asked of the loopback server.
#include <gtest/gtest.h>

#include "selfinstall/self_install.hpp"
#include "process/recording_sink.hpp"
#include "support/temp_dir.hpp"
#include "support/test_release_hosts.hpp"
#include "support/tls_server.hpp"

namespace velmo::selfinstall {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::TlsServer;

// This is compared with the request targets the server recorded, so it must be spelled exactly as
// the client sends it: the tag is "v" plus the bare "2.1.4" that find() asks for.
const std::string kTaggedPath = "/repos/velmo-launcher/velmo/releases/tags/v2.1.4";
const std::string kLatestPath = "/repos/velmo-launcher/velmo/releases/latest";

// The tag goes in as given, so a test can leave out the "v". Without assets the release exists but
// has nothing to install. Doubled braces are fmt's escape for single ones, and {0} puts the same
// tag into both download URLs.
std::string release_json(std::string_view tag, bool with_assets = true) {
  std::string assets = with_assets ? fmt::format(R"([{{"name":"velmo-win64.zip","size":10,
      "browser_download_url":"https://github.com/velmo-launcher/velmo/releases/download/{0}/velmo-win64.zip"}},
      {{"name":"SHA256SUMS.txt","browser_download_url":"https://github.com/velmo-launcher/velmo/releases/download/{0}/SHA256SUMS.txt"}}])",
                                                 tag)
                                   : R"([])";
  return fmt::format(R"({{"tag_name":"{}","assets":{}}})", tag, assets);
}

// The server must be declared before the seam, which is built from it and, being destroyed in
// reverse order, goes away first.
class ReleaseSearch : public ::testing::Test {
 protected:
  TlsServer server;
  test::ScopedHttpSeam seam{server.seam()};

  // Each search gets a new transport. The first half of the pair is the release chosen, the second
  // the version that was wanted.
  Result<std::pair<updater::UpdateInfo, std::string>> find() {
    auto transport = updater::make_release_transport(15s, 300s, test::kTestReleaseHosts);
    EXPECT_TRUE(transport);
    return find_release_for_version(*transport, "2.1.4", test::kTestReleaseHosts);
  }
  std::vector<std::string> asked() const {
    std::vector<std::string> targets;
    for (const auto& r : server.requests()) targets.push_back(r.target);
    return targets;
  }
};

// Comparing the full list of targets also proves that the latest release is not asked for once the
// tagged one will do.
TEST_F(ReleaseSearch, TakesTheReleaseTaggedWithItsOwnVersion) {
  server.on(kTaggedPath, Reply::text(release_json("v2.1.4")));
  auto found = find();
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_EQ(found->first.latest_version, "2.1.4");
  EXPECT_EQ(found->second, "2.1.4");
  EXPECT_EQ(asked(), std::vector<std::string>{kTaggedPath});
}

TEST_F(ReleaseSearch, FallsBackToALatestReleaseThatIsNotOlder) {
  // Two things lead to the latest release: the tag is unknown (404), or the tagged release exists
  // with an empty asset list.
  for (bool tagged_missing : {true, false}) {
    server.on(kTaggedPath, tagged_missing ? Reply::status_only(404) : Reply::text(release_json("v2.1.4", false)));
    for (std::string_view latest : {"v2.1.5", "2.1.4"}) {
      // A later reply for the same path has to take the place of the earlier one, or the second
      // round would still see v2.1.5.
      server.on(kLatestPath, Reply::text(release_json(latest)));
      auto found = find();
      ASSERT_TRUE(found) << found.error().text();
      // The comparison yields 1 or 0 as the start of substr: "v2.1.5" becomes "2.1.5", while
      // "2.1.4" is kept whole.
      EXPECT_EQ("v" + found->first.latest_version, "v" + std::string(latest.substr(latest[0] == 'v')));
      // The wanted version stays 2.1.4 even when 2.1.5 was chosen.
      EXPECT_EQ(found->second, "2.1.4");
    }
  }
}

TEST_F(ReleaseSearch, RefusesWhatCannotBeInstalled) {
  // An empty latest says the search must end at the tagged release; it decides both the reply
  // served and the number of requests expected.
  struct Case {
    Reply tagged;
    std::optional<Reply> latest;
    std::string text;  // the whole text, or its beginning when it ends in "…"
  };
  const std::vector<Case> cases = {
      {Reply::status_only(404), Reply::text(release_json("v2.1.3")),
       "GitHub has no release v2.1.4, and its latest release, v2.1.3, is older than this launcher (v2.1.4): Velmo "
       "is not installed from an older release. Download Velmo v2.1.4 or newer from its release page."},
      {Reply::status_only(404), Reply::text(release_json("v2.2.0", false)),
       "GitHub has no usable release v2.1.4, and its latest release v2.2.0 lacks velmo-win64.zip or SHA256SUMS.txt"},
      {Reply::status_only(404), Reply::status_only(404),
       "GitHub has no release v2.1.4 of Velmo, nor a latest one: Checking GitHub for Velmo releases: …"},
      {Reply::text(release_json("v2.1.5")), std::nullopt, "GitHub answered with release v2.1.5 instead of v2.1.4"},
      // Any other failure of the tagged release is the answer: the latest is not asked.
      {Reply::status_only(503), std::nullopt, "[github-unreachable] …"},
  };
  for (const auto& c : cases) {
    server.on(kTaggedPath, c.tagged);
    // Where the latest must not be asked, the server still offers an installable v9.9.9, so a
    // search that went on would succeed and fail the test.
    server.on(kLatestPath, c.latest.value_or(Reply::text(release_json("v9.9.9"))));
    // The server counts over all cases, so each one looks at the difference.
    const std::size_t before = server.request_count();
    auto found = find();
    ASSERT_FALSE(found) << c.text;
    const std::string text = found.error().text();
    if (c.text.ends_with("…")) {
      // The ellipsis takes several bytes in UTF-8, so its own size is cut off, not one character:
      // "[github-unreachable] …" is compared as "[github-unreachable] ".
      EXPECT_TRUE(text.starts_with(c.text.substr(0, c.text.size() - std::string_view("…").size()))) << text;
    } else {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(server.request_count() - before, c.latest ? 2u : 1u) << c.text;
  }
}

// The order of the calls matters: the source note comes with 0 and no total but is sent with the
// 500 and 1000 of the stage before it.
TEST(SelfInstallProgressSink, SendsEveryStageAndSourceNotesWithTheBytesBeforeThem) {
  test::TempDir dir;
  auto [app, events] = test::recording_app();
  auto sink = selfinstall_progress_sink(dir.path(), app);
  sink("downloading", "Downloading Velmo v2.1.4 from GitHub…", 500, 1000);
  sink("source", "GitHub failed: trying the mirror", 0, std::nullopt);
  sink("installing", "Installing Velmo… taverin.exe", 5, 9);
  std::vector<std::string> sent;
  for (const auto& p : events->payloads("selfinstall-progress")) sent.push_back(p.dump());
  EXPECT_EQ(sent, (std::vector<std::string>{
                      R"({"stage":"downloading","message":"Downloading Velmo v2.1.4 from GitHub…","bytes":500,"total":1000})",
                      R"({"stage":"source","message":"GitHub failed: trying the mirror","bytes":500,"total":1000})",
                      R"({"stage":"installing","message":"Installing Velmo… taverin.exe","bytes":5,"total":9})",
                  }));
  // Comparing the whole file shows that only the source note is logged, not the two stage
  // messages.
  EXPECT_EQ(test::read_text(dir.path() / "logs/launcher.log"), "[updater] GitHub failed: trying the mirror\n");
}

}  // namespace
}  // namespace velmo::selfinstall
