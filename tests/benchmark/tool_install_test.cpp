// Installing the benchmark tool from the loopback server: a complete folder asks nothing of the
// network, an unset source or an incomplete folder refuses before any request, and an archive
// that is too large, does not match its digest, lacks a file or holds an unsafe entry leaves
// nothing in the tools folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmark/tool_install.hpp"
#include "support/digest.hpp"
#include "support/entry_name_cases.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_server.hpp"
#include "support/zip_builder.hpp"

namespace velmo::benchmark {
namespace {

namespace fs = std::filesystem;
using test::Reply;
using test::ZipBuilder;

// The constants in this block are built from one another, and within one source file they are
// initialised in the order written, so kHost has to stay ahead of the strings that use it.
const std::string kHost = "tools.velmo.test";
const std::string kRepository = "https://" + kHost + "/nevrel-team/nevrel";
// The installer asks for the repository address followed by this path. A test that serves another
// reply therefore gives the repository another folder, such as /large, and registers that folder
// plus this path.
const std::string kReleasePath = "/releases/download/v0.7.2/nevrel-v0.7.2-win-x64.zip";
const std::string kArchivePath = "/nevrel-team/nevrel" + kReleasePath;
// The closing slash lets the same string name the folder entry and serve as the prefix of the
// files in it.
const std::string kTop = "nevrel-v0.7.2-win-x64/";

// The three files of a complete tool, then whatever the test adds.
ZipBuilder tool_archive() {
  // Returned by value, so what a test adds stays in its own archive. Additions have to come before
  // bytes() is taken, because the digest is computed over those bytes.
  ZipBuilder zip;
  zip.folder(kTop).file(kTop + "nevrel.exe", "tool").file(kTop + "tools/nevrel.dll", "library");
  zip.file(kTop + "manifest.json", "{}");
  return zip;
}

// The error_code form yields an empty range when the folder cannot be opened, so a missing folder
// and an empty one give the same list. Directory order is unspecified, which is why callers
// compare against at most one name.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  return out;
}

// GoogleTest builds a new fixture for each test, so request counts and folders start empty. The
// members depend on their order: the seam is taken from the server, data from dir and tool from
// data, and destruction runs the other way, ending the seam before the server.
class ToolInstall : public ::testing::Test {
 protected:
  // Serves the archive and pins its digest.
  ToolSource serve(const std::string& archive) {
    // The digest is taken from the very bytes that are served, so a refusal after this call has to
    // come from what the archive holds and not from a mismatch.
    server.on(kArchivePath, Reply::text(archive));
    return {.repository = kRepository, .sha256 = test::sha256_hex(archive)};
  }
  void complete_tool() {
    // These are the same three files that tool_archive() packs; the two lists have to change
    // together.
    dir.write("data/benchmark-tools/nevrel-v0.7.2-win-x64/nevrel.exe", "tool");
    dir.write("data/benchmark-tools/nevrel-v0.7.2-win-x64/tools/nevrel.dll", "library");
    dir.write("data/benchmark-tools/nevrel-v0.7.2-win-x64/manifest.json", "{}");
  }
  // A failed installation leaves the tools folder as it found it: empty.
  void expect_nothing_left() {
    // The list would also name a partial download or a half-unpacked folder left in the tools
    // folder.
    EXPECT_EQ(names_in(data / "benchmark-tools"), std::vector<std::string>{});
    // The walk covers the whole temporary folder, because an entry that climbs out of the tool's
    // folder would land above it, where the check before this one does not look.
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      EXPECT_NE(e.path().filename(), "evil.txt") << e.path();
    }
  }

  test::TlsServer server{{kHost}};
  test::ScopedHttpSeam seam{server.seam()};
  test::TempDir dir;
  fs::path data = dir.path() / "data";
  fs::path tool = data / "benchmark-tools" / "nevrel-v0.7.2-win-x64";
};

TEST_F(ToolInstall, ACompleteFolderIsUsedWithoutAnyRequestEvenWhenTheBuildHasNoSource) {
  complete_tool();
  // The same source is refused when the tool is absent, so success here means the folder is looked
  // at before the source is.
  auto r = ensure_benchmark_tool(data, {.repository = "not set", .sha256 = "not set"});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, tool);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(ToolInstall, AnythingIncompleteInThePlaceOfTheToolIsNamedAndNothingIsRequested) {
  struct Case {
    std::string name;
    std::vector<std::string> files;  // under data/benchmark-tools
  };
  // Each case fails in another way: a required file is absent, a required file's name is taken by
  // a folder (writing nevrel.exe/x creates nevrel.exe as one), the folder is empty, or the tool's
  // own name belongs to a plain file.
  const std::vector<Case> cases = {
      {"no library", {"nevrel-v0.7.2-win-x64/nevrel.exe", "nevrel-v0.7.2-win-x64/manifest.json"}},
      {"the tool a folder",
       {"nevrel-v0.7.2-win-x64/nevrel.exe/x", "nevrel-v0.7.2-win-x64/tools/nevrel.dll",
        "nevrel-v0.7.2-win-x64/manifest.json"}},
      {"an empty folder", {"nevrel-v0.7.2-win-x64/"}},
      {"a file", {"nevrel-v0.7.2-win-x64"}},
  };
  // This source would install without trouble, so the refusals below can only come from what is
  // already on disk.
  ToolSource source = serve(tool_archive().bytes());
  for (const Case& c : cases) {
    // Cleared for each case; otherwise files of one case could stand in for those missing from the
    // next.
    fs::remove_all(data);
    for (const auto& f : c.files) {
      // A trailing slash in the table asks for a folder without content; other names become files
      // holding "x", so completeness is judged by kind and not by content.
      if (f.ends_with('/')) {
        fs::create_directories(data / "benchmark-tools" / f);
      } else {
        dir.write("data/benchmark-tools/" + f, "x");
      }
    }
    auto r = ensure_benchmark_tool(data, source);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().text(),
              "The Nevrel installation is incomplete. Remove " + display_path(tool) + " and try again.")
        << c.name;
  }
  // A dangling link holds the name too.
  fs::remove_all(data);
  fs::create_directories(data / "benchmark-tools");
  // fs::exists follows a link and answers false for a dangling one, so a check built on it alone
  // would take the name for free. The parent folder is made first because the link needs a place
  // to stand.
  fs::create_directory_symlink(dir.path() / "gone", tool);
  EXPECT_FALSE(ensure_benchmark_tool(data, source));
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(ToolInstall, ABuildWithoutTheDigestOrTheAddressRefusesBeforeAnyRequestOrFolder) {
  // Sixty-four hex digits have the form of a SHA-256, so in the address cases nothing but the
  // address can be refused. Dropping one digit leaves 63, which counts as no digest at all.
  const std::string digest(64, 'a');
  struct Case {
    ToolSource source;
    std::string text;
  };
  // With both values unset the digest is the one reported, which fixes the order of the two
  // checks. A plain http address is treated like an unset one.
  const std::vector<Case> cases = {
      {{.repository = "not set", .sha256 = "not set"}, "This build has no pinned digest for nevrel-v0.7.2-win-x64"},
      {{.repository = kRepository, .sha256 = "not set"}, "This build has no pinned digest for nevrel-v0.7.2-win-x64"},
      {{.repository = kRepository, .sha256 = digest.substr(1)},
       "This build has no pinned digest for nevrel-v0.7.2-win-x64"},
      {{.repository = "not set", .sha256 = digest}, "This build has no download address for nevrel-v0.7.2-win-x64"},
      {{.repository = "http://" + kHost + "/nevrel-team/nevrel", .sha256 = digest},
       "This build has no download address for nevrel-v0.7.2-win-x64"},
  };
  for (const Case& c : cases) {
    auto r = ensure_benchmark_tool(data, c.source);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().text(), c.text);
  }
  // The build's own data, unless a release build was given both.
  if (!is_set(kBenchmarkToolSha256) || !is_set(kBenchmarkToolRepository)) {
    // Without a source argument the build's own constants are used. When both are set the call is
    // skipped, since it would no longer be refused for a missing value.
    EXPECT_FALSE(ensure_benchmark_tool(data));
  }
  EXPECT_EQ(server.request_count(), 0u);
  // The fixture only composes this path and does not create it, so its absence means the refusal
  // came before any folder was made.
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(ToolInstall, AVerifiedArchiveIsInstalledWithItsDigestComparedIgnoringCase) {
  ZipBuilder zip = tool_archive();
  zip.file("README.txt", "beside the top folder");
  // The raw string keeps the backslashes in the entry name; they have to become folder levels,
  // tracks/zones/a.toml, for the read further down to find the file.
  zip.file(kTop + R"(tracks\zones\a.toml)", "a track named with backslashes");
  ToolSource source = serve(zip.bytes());
  // The cast to unsigned char is needed because toupper is undefined for negative values. Digits
  // stay as they are and a to f become A to F.
  std::transform(source.sha256.begin(), source.sha256.end(), source.sha256.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

  auto r = ensure_benchmark_tool(data, source);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, tool);
  EXPECT_EQ(test::read_text(tool / "nevrel.exe"), "tool");
  EXPECT_EQ(test::read_text(tool / "tools" / "nevrel.dll"), "library");
  EXPECT_EQ(test::read_text(tool / "tracks" / "zones" / "a.toml"), "a track named with backslashes");
  // One name is left: the README from outside the top folder is not installed, and no working file
  // remains beside the tool.
  EXPECT_EQ(names_in(data / "benchmark-tools"), std::vector<std::string>{"nevrel-v0.7.2-win-x64"});
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].target, kArchivePath);
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "TAVERIN Launcher/0.1");

  // Installed once: the next request finds it complete.
  ASSERT_TRUE(ensure_benchmark_tool(data, source));
  EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(ToolInstall, AnArchiveThatIsTooLargeDiffersOrLacksAFileLeavesNothing) {
  const std::string good = tool_archive().bytes();
  const std::string digest = test::sha256_hex(good);
  ZipBuilder no_manifest;
  no_manifest.file(kTop + "nevrel.exe", "tool").file(kTop + "tools/nevrel.dll", "library");
  // A manifest of the right name outside the top folder must not count as the tool's own.
  no_manifest.file("manifest.json", "outside the top folder");

  // The reply announces one byte more than the cap but sends two bytes and drops the connection,
  // so the size text can only result from the announced length, before a body is read to its end.
  Reply too_large = Reply::text("PK");
  too_large.content_length = kToolArchiveCap + 1;
  too_large.ending = Reply::Ending::drop;
  server.on("/large" + kReleasePath, too_large);
  // The pinned digest belongs to the archive without the tail, so the message has to carry both
  // digests, expected first.
  server.on("/differs" + kReleasePath, Reply::text(good + "tail"));
  server.on("/incomplete" + kReleasePath, Reply::text(no_manifest.bytes()));
  server.on("/missing" + kReleasePath, Reply::status_only(404));

  struct Case {
    std::string folder, sha256, text;
  };
  const std::vector<Case> cases = {
      {"/large", digest, "nevrel-v0.7.2-win-x64 exceeds the download size limit"},
      {"/differs", digest,
       "SHA-256 mismatch for nevrel-v0.7.2-win-x64. Expected " + digest + ", received " +
           test::sha256_hex(good + "tail")},
      {"/incomplete", test::sha256_hex(no_manifest.bytes()), "The Nevrel archive is incomplete"},
  };
  // The data folder is not cleared between cases. Anything left behind would turn the next answer
  // into the one about an incomplete installation.
  for (const Case& c : cases) {
    auto r = ensure_benchmark_tool(data, {.repository = "https://" + kHost + c.folder, .sha256 = c.sha256});
    ASSERT_FALSE(r) << c.folder;
    EXPECT_EQ(r.error().text(), c.text);
    expect_nothing_left();
  }
  auto missing = ensure_benchmark_tool(data, {.repository = "https://" + kHost + "/missing", .sha256 = digest});
  ASSERT_FALSE(missing);
  // Only the start of the text is fixed; the download's own reason follows it.
  EXPECT_TRUE(missing.error().text().starts_with("Downloading nevrel-v0.7.2-win-x64: ")) << missing.error().text();
  expect_nothing_left();
}

TEST_F(ToolInstall, AnArchiveWithAnEntryTheNameRuleRefusesIsRefusedWholeBeforeAnythingIsWritten) {
  for (const auto& c : test::entry_name_cases()) {
    if (c.path || c.name.find('\0') != std::string::npos) continue;  // a ZIP's names hold no NUL
    // The three required files are present, so the added entry is the sole ground for refusal,
    // although it comes after valid ones that could already have been unpacked.
    ZipBuilder zip = tool_archive();
    zip.file(c.name, "escaped");
    auto r = ensure_benchmark_tool(data, serve(zip.bytes()));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().text(), fmt::format("The Nevrel archive holds `{}`, {}", c.name, entry_name_refusal(c.fault)));
    expect_nothing_left();
  }
  // Both entries are links with acceptable names, so it is their type that is refused. The second
  // would also be caught by name in expect_nothing_left() if it were unpacked.
  for (const std::string name : {kTop + "shortcut", kTop + "evil.txt"}) {
    ZipBuilder zip = tool_archive();
    zip.link(name, (dir.path() / "evil.txt").string());
    auto r = ensure_benchmark_tool(data, serve(zip.bytes()));
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().text(), "The Nevrel archive holds `" + name + "`, which is not a plain file");
    expect_nothing_left();
  }
}

}  // namespace
}  // namespace velmo::benchmark
