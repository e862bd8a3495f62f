// The allow-list of release traffic and the redirect policy, as text rules.
#include <gtest/gtest.h>

#include <vector>

#include "main/http_release_text.hpp"
#include "main/http_urls.hpp"
#include "support/test_release_hosts.hpp"

namespace velmo {
namespace {

// Tries the rules that judge release addresses as plain text, with no server or connection
// involved. The cases are lists of addresses, built by adding a rest to the prefixes below, that
// must pass or be refused. check_redirect gets the next address and those already asked, and
// returns no value when the hop may be followed or the reason when it may not. The host table is
// an argument, so the same rules are also tried with the repository or the mirror unset. The last
// test reads optional text fields from release JSON.
constexpr const ReleaseHosts& kHosts = test::kTestReleaseHosts;
const std::string kRepo = "https://github.com/velmo-launcher/velmo";
const std::string kApi = "https://api.github.com/repos/velmo-launcher/velmo";
const std::string kMirrorPrefix = std::string(kHosts.mirror_prefix);

TEST(ReleaseHosts, TheMirrorPrefixHasItsFixedShape) {
  EXPECT_EQ(mirror_host(kHosts), "dl.velmo-launcher.org");
  // The tests' table, and the build's own when it was given a mirror.
  std::vector<const ReleaseHosts*> tables = {&kHosts};
  // An unset prefix has no shape to check, so the build's own table joins only when it has a
  // mirror.
  if (is_set(kReleaseHosts.mirror_prefix)) tables.push_back(&kReleaseHosts);
  for (const ReleaseHosts* hosts : tables) {
    // "https://", the host, a path of two folder names, "/releases/download/".
    const std::string prefix(hosts->mirror_prefix);
    const std::string head = "https://" + std::string(mirror_host(*hosts));
    const std::string tail = "/releases/download/";
    ASSERT_TRUE(prefix.starts_with(head + "/")) << prefix;
    ASSERT_TRUE(prefix.ends_with(tail)) << prefix;
    // Cuts the prefix down to its folders. From "launcher/velmo/releases/download/", 33
    // characters, the 19 of the tail are taken off, which leaves "launcher/velmo" with its slash
    // at index 8.
    std::string folders = prefix.substr(head.size() + 1);
    folders.resize(folders.size() - tail.size());
    auto slash = folders.find('/');
    ASSERT_NE(slash, std::string::npos) << folders;
    // This and the next two checks allow exactly two names: the first is not empty, no second
    // slash follows, and something stands after the one slash.
    EXPECT_GT(slash, 0u) << folders;
    EXPECT_EQ(folders.find('/', slash + 1), std::string::npos) << folders;
    EXPECT_LT(slash + 1, folders.size()) << folders;
    EXPECT_TRUE(is_safe_url_path(folders)) << folders;
  }
}

TEST(ReleaseHosts, WithoutARepositoryOrMirrorNothingIsAReleaseAddress) {
  ReleaseHosts unset = kHosts;
  unset.repository = kNotSet;
  unset.mirror_prefix = kNotSet;
  // Without a repository even the asset host is refused, though its name does not depend on the
  // repository. Two entries spell "not set" where the repository or the prefix would stand, so a
  // placeholder used as ordinary text would be noticed.
  for (const std::string& u : std::vector<std::string>{
           kRepo + "/releases/latest",
           kApi + "/releases/latest",
           "https://objects.githubusercontent.com/x",
           "https://github.com/not set/releases/latest",
           kMirrorPrefix + "v2.1.5/velmo-win64.zip",
           "not setv2.1.5/velmo-win64.zip",
       }) {
    EXPECT_FALSE(is_release_url(u, unset)) << u;
  }
  const std::vector<std::string> earlier = {kRepo + "/releases/latest"};
  // The same hop is followed when the repository is set, so the refusal comes from the table
  // alone.
  EXPECT_NE(check_redirect("https://objects.githubusercontent.com/x", earlier, unset), std::nullopt);
  EXPECT_EQ(mirror_host(unset), "");
  // A repository without a mirror: the code-hosting service only.
  ReleaseHosts no_mirror = kHosts;
  // Only the mirror is taken out here, which must leave the repository's own addresses valid.
  no_mirror.mirror_prefix = kNotSet;
  EXPECT_TRUE(is_release_url(kRepo + "/releases/latest", no_mirror));
  EXPECT_FALSE(is_release_url(kMirrorPrefix + "v2.1.5/velmo-win64.zip", no_mirror));
}

TEST(IsSafeUrlPath, RefusesClimbingAndEscapedSeparators) {
  // A dot inside a name, an empty path and an escaped letter pass; %41 is merely an A.
  for (const char* p : {"/a/b", "/a.b/c", "", "/%41"}) EXPECT_TRUE(is_safe_url_path(p)) << p;
  // Two dots, a backslash, and the escaped forms of dot, slash and backslash are refused, with hex
  // digits in either case.
  for (const char* p : {"/a/../b", "..", "/a\\b", "/%2e%2e/x", "/%2E/x", "/a%2Fb", "/a%2fb", "/a%5Cb"}) {
    EXPECT_FALSE(is_safe_url_path(p)) << p;
  }
}

TEST(IsGithubReleaseUrl, AcceptsOnlyTheRepositorysReleaseAddresses) {
  // After "latest" the address may end or go on with a slash or a query. The asset hosts take any
  // path, even with two dots or escaped dots, which the repository's addresses may not contain.
  for (const std::string& u : std::vector<std::string>{
           kRepo + "/releases/download/v2.1.5/velmo-win64.zip",
           kRepo + "/releases/latest",
           kRepo + "/releases/latest/",
           kRepo + "/releases/latest/download/velmo-win64.zip",
           kRepo + "/releases/latest?x=1",
           kApi + "/releases/latest",
           kApi + "/releases/12345/assets",
           "https://objects.githubusercontent.com/any/path/../even/this",
           "https://release-assets.githubusercontent.com/x%2e%2e?sig=1",
           "https://objects.githubusercontent.com",
       }) {
    EXPECT_TRUE(is_github_release_url(u, kHosts)) << u;
  }
  // Scheme and host are compared exactly, so capitals are refused. A known host must be the whole
  // host: extra labels, a user name or a port make it a different one.
  for (const std::string& u : std::vector<std::string>{
           "http://github.com/velmo-launcher/velmo/releases/latest",
           "HTTPS://github.com/velmo-launcher/velmo/releases/latest",
           "https://GitHub.com/velmo-launcher/velmo/releases/latest",
           kRepo + "/releases/latestx",
           kRepo + "/releases",
           kRepo + "/releases/download/v1/../../../../someone/else/x",
           kRepo + "/releases/download/%2E%2E/x",
           kRepo + "/releases/download/v1\\x",
           "https://github.com/someone/else/releases/latest",
           "https://github.com?/velmo-launcher/velmo/releases/latest",
           kApi + "/releases",
           kApi + "/releases/../../../user",
           "https://api.github.com/repos/someone/else/releases/latest",
           "https://github.com.evil.example/velmo-launcher/velmo/releases/latest",
           "https://evil.example/objects.githubusercontent.com",
           "https://objects.githubusercontent.com.evil.example/x",
           "https://user@objects.githubusercontent.com/x",
           "https://objects.githubusercontent.com:8443/x",
       }) {
    EXPECT_FALSE(is_github_release_url(u, kHosts)) << u;
  }
}

TEST(IsMirrorArchiveUrl, AcceptsPrefixTagAndArchiveName) {
  EXPECT_TRUE(is_mirror_archive_url(kMirrorPrefix + "v2.1.5/velmo-win64.zip", kHosts));
  // The prefix ends in a slash, so the first entry has an empty tag and the last has none at all.
  // Between prefix and archive name exactly one folder is allowed, and nothing may follow the
  // name, not even a query.
  for (const char* rest : {
           "/velmo-win64.zip",
           "../velmo-win64.zip",
           "v2.1.5/velmo-win64.zip?x=1",
           "v2.1.5/velmo-win64.zip#x",
           "v2.1.5/other.zip",
           "v2.1.5/velmo-win64.zip/more",
           "v2.1.5/sub/velmo-win64.zip",
           "v%2e/velmo-win64.zip",
           "v2?/velmo-win64.zip",
           "velmo-win64.zip",
       }) {
    EXPECT_FALSE(is_mirror_archive_url(kMirrorPrefix + rest, kHosts)) << rest;
  }
  EXPECT_FALSE(is_mirror_archive_url(kRepo + "/releases/download/v2.1.5/velmo-win64.zip", kHosts));
}

TEST(CheckRedirect, FollowsAtMostFiveAllowedHops) {
  const std::string next = "https://objects.githubusercontent.com/x";
  std::vector<std::string> earlier{kRepo + "/releases/download/v2.1.5/velmo-win64.zip"};
  // The list includes the first address, so it holds one entry at hop 1 and five at hop 5. After
  // the loop it holds six, and the next hop is refused.
  for (int hop = 1; hop <= 5; ++hop) {
    EXPECT_EQ(check_redirect(next, earlier, kHosts), std::nullopt) << hop;
    earlier.push_back(next);
  }
  EXPECT_EQ(check_redirect(next, earlier, kHosts), "too many redirects (more than 5)");
}

TEST(CheckRedirect, KeepsEachRequestOnItsOwnSide) {
  const std::string archive = kMirrorPrefix + "v2.1.5/velmo-win64.zip";
  const std::string github = kRepo + "/releases/download/v2.1.5/velmo-win64.zip";
  const std::string asset = "https://objects.githubusercontent.com/x";
  struct Case {
    std::string first, next;
    bool follows;
  };
  // The first address of a request fixes its side: one begun at the repository may go on to an
  // asset host but not to the mirror, and one begun at the mirror stays under the mirror's prefix.
  for (const Case& c : std::vector<Case>{
           {github, asset, true},
           {github, archive, false},
           {github, "http://objects.githubusercontent.com/x", false},
           {github, "https://evil.example/x", false},
           {archive, kMirrorPrefix + "v2.1.6/velmo-win64.zip", true},
           {archive, github, false},
           {archive, asset, false},
           {"", asset, true},
       }) {
    std::vector<std::string> earlier;
    // An empty first stands for a request with no earlier address; an allowed target is then
    // followed.
    if (!c.first.empty()) earlier.push_back(c.first);
    auto r = check_redirect(c.next, earlier, kHosts);
    if (c.follows) {
      EXPECT_EQ(r, std::nullopt) << c.first << " -> " << c.next;
    } else {
      // The result is compared as a whole, so a missing reason counts as a mismatch too.
      EXPECT_EQ(r, "Refusing a redirect to an unknown host: " + c.next) << c.first;
    }
  }
}

TEST(UrlHost, IsTheTextBeforeTheFirstSlash) {
  EXPECT_EQ(url_host(kApi + "/releases/latest"), "api.github.com");
  // A doubled scheme is skipped as well, so the host is what follows the second one.
  EXPECT_EQ(url_host("https://https://github.com/x"), "github.com");
  EXPECT_EQ(url_host("https://github.com"), "github.com");
  // A question mark does not end the host; the text runs on to the first slash, here the one
  // inside the query.
  EXPECT_EQ(url_host("https://github.com?x=/y"), "github.com?x=");
}

TEST(ReadOptionalReleaseText, NullReadsAsEmpty) {
  // One field for each outcome: null gives an empty text, a string gives itself, and a number
  // gives an error that names the type found.
  auto j = nlohmann::ordered_json::parse(R"({"name": null, "body": "notes", "html_url": 3})");
  EXPECT_EQ(read_optional_release_text(j["name"]), "");
  EXPECT_EQ(read_optional_release_text(j["body"]), "notes");
  auto bad = read_optional_release_text(j["html_url"]);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "type must be string or null, but is number");
}

}  // namespace
}  // namespace velmo
