// The release archive from the loopback server standing in for the code-hosting service and the
// mirror: the checksum list, the order of the sources, the caps, a full disk and the pace of the
// progress reports.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "main/text.hpp"
#include "support/digest.hpp"
#include "support/temp_dir.hpp"
#include "support/test_release_hosts.hpp"
#include "support/tls_server.hpp"
#include "support/zip_builder.hpp"
#include "updater/release_download.hpp"

namespace velmo::updater {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::TlsServer;
namespace fs = std::filesystem;

const ReleaseHosts& hosts() { return test::kTestReleaseHosts; }

const std::string kGitHubArchive = "https://github.com/velmo-launcher/velmo/releases/download/v2.1.5/velmo-win64.zip";
const std::string kGitHubSums = "https://github.com/velmo-launcher/velmo/releases/download/v2.1.5/SHA256SUMS.txt";
const std::string kMirrorArchive = "https://dl.velmo-launcher.org/launcher/velmo/releases/download/v2.1.5/velmo-win64.zip";

std::string route(std::string_view url) { return std::string(url.substr(std::string_view("https://").size())); }

// Reads from the file's current position and does not rewind, so a full match also proves that the
// file was handed over at its start. A read error ends the loop with what was read so far, which
// then shows up as a mismatch.
std::string read_all(platform::File& file) {
  std::string out;
  std::array<std::byte, 4096> buffer;
  for (;;) {
    std::size_t got = 0;
    if (file.read(buffer, got) || got == 0) return out;
    out.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
}

TEST(ArchiveDigest, TakesTheFirstWellFormedLineForTheArchive) {
  const std::string a(64, 'a'), b(64, 'b');
  const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
  struct Case {
    std::string sums;
    std::optional<std::string> digest;
  };
  // The digest comes back in lower case, and the name matches in any letter case after folders
  // with either slash are cut off. A line whose digest has 63 or 65 characters, or a "g", is
  // skipped and the search goes on, as it does after a comment or another file's entry. The name
  // must match to its end, so "velmo-win64.zip.sig" does not count, and the last line needs no
  // line break.
  for (const auto& [sums, digest] : std::vector<Case>{
           {a + "  velmo-win64.zip\n", a},
           {a + " *velmo-win64.zip\r\n", a},
           {"  " + a + "\tvelmo-win64.zip  extra\n", a},
           {upper + "  dist/VELMO-WIN64.ZIP\n", ascii_lower(upper)},
           {upper + "  dist\\sub\\Velmo-Win64.zip\n", ascii_lower(upper)},
           {"# " + a + "  velmo-win64.zip\n\n" + b + "  velmo-win64.zip", b},
           {std::string(63, 'a') + "  velmo-win64.zip\n" + b + "  velmo-win64.zip\n", b},
           {std::string(65, 'a') + "  velmo-win64.zip\n" + b + "  velmo-win64.zip\n", b},
           {std::string(63, 'a') + "g  velmo-win64.zip\n" + b + "  velmo-win64.zip\n", b},
           {a + "  other.zip\n" + b + "  velmo-win64.zip\n", b},
           {a + "  velmo-win64.zip.sig\n", std::nullopt},
           {a + "\n", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(archive_digest_in_sums(sums), digest) << sums;
  }
}

// The pieces of the answer up to `at` bytes, then the clock jumps by `jump`: the floor's window
// has passed with exactly that many bytes.
class JumpingReader : public ByteReader {
 public:
  JumpingReader(std::unique_ptr<ByteReader> inner, std::uint64_t at, std::chrono::seconds jump,
                std::chrono::steady_clock::time_point& now)
      : inner_(std::move(inner)), at_(at), jump_(jump), now_(now) {}

  Result<std::size_t> read(std::span<std::byte> buffer) override {
    // Shortens the read so that it cannot step over at_. With at_ = 1,000,000 and 999,000 bytes
    // done, the caller gets at most 1,000 bytes, and the jump falls exactly on the mark. Past the
    // mark reads have their full size.
    if (done_ < at_) buffer = buffer.first(std::min<std::uint64_t>(buffer.size(), at_ - done_));
    auto n = inner_->read(buffer);
    if (!n) return n;
    // True for one read at most, since done_ stays at or above at_ afterwards. An answer that ends
    // before at_ never moves the clock.
    bool crossed = done_ < at_ && done_ + *n >= at_;
    done_ += *n;
    if (crossed) now_ += jump_;
    return n;
  }

 private:
  std::unique_ptr<ByteReader> inner_;
  std::uint64_t at_, done_ = 0;
  std::chrono::seconds jump_;
  // A reference to the fixture's clock, which the download reads through its seam; the fixture
  // must therefore outlive the reader.
  std::chrono::steady_clock::time_point& now_;
};

class ArchiveDownload : public ::testing::Test {
 protected:
  TlsServer server;
  test::ScopedHttpSeam seam{server.seam()};
  test::TempDir dir;
  std::chrono::steady_clock::time_point now{};
  // Only the clock is replaced. With write left empty the bytes really go to the file.
  ArchiveDownloadSeams seams{.now = [this] { return now; }};
  ReleaseTransport transport = *make_release_transport(15s, 300s, hosts());
  // Without a size from the release, the total is unknown until the archive's answer announces
  // one. Tests that need the size known earlier set asset_size themselves.
  UpdateInfo release{.current_version = "2.1.4",
                     .latest_version = "2.1.5",
                     .update_available = true,
                     .asset_url = kGitHubArchive,
                     .asset_size = std::nullopt,
                     .checksums_url = kGitHubSums};
  std::vector<InstallProgress> reports;
  ProgressSink sink = [this](std::string_view stage, std::string message, std::uint64_t bytes,
                             std::optional<std::uint64_t> total) {
    reports.push_back({.stage = std::string(stage), .message = std::move(message), .bytes = bytes, .total = total});
  };

  // The list is computed from the archive, so the two agree. Calling it again replaces both
  // routes, and a test that wants a failure overrides one of them afterwards.
  void publish(const std::string& archive) {
    server.on(route(kGitHubSums), Reply::text(test::sha256_hex(archive) + "  velmo-win64.zip\n"));
    server.on(route(kGitHubArchive), Reply::text(archive));
  }

  Result<DownloadedArchive> download(std::optional<fs::path> folder) {
    return download_release_archive(transport, release, folder, sink, hosts(), seams);
  }

  // Counts by the server name sent in the TLS handshake, which tells the hosts apart although one
  // server plays them all.
  std::size_t requests_to(std::string_view host) const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.sni == host;
    return n;
  }

  std::vector<std::string> notes() const {
    std::vector<std::string> out;
    for (const auto& r : reports) {
      if (r.stage == "source") out.push_back(r.message);
    }
    return out;
  }

  // Takes the result by value, so the file stays open while it is read and is released on return.
  // A failed ASSERT leaves this helper but not the calling test. Only the last note is compared,
  // so notes of earlier tries may stand before it.
  void expect_delivered(Result<DownloadedArchive> got, const std::string& archive, std::string_view source) {
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(read_all(got->file()), archive);
    EXPECT_EQ(notes().back(), fmt::format("velmo-win64.zip of v2.1.5 from {}, SHA-256 checked against the "
                                          "SHA256SUMS.txt of GitHub",
                                          source));
  }

  bool folder_is_empty() const { return fs::is_empty(dir.path()); }
};

TEST_F(ArchiveDownload, ProvesTheArchiveAndHandsItOverAtItsStart) {
  std::string archive = test::ZipBuilder().file("velmo.exe", std::string(300'000, 'x')).bytes();
  std::string digest = test::sha256_hex(archive);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The archive's entry comes second, in upper case and with a folder, so success here needs the
  // search, the case folding and the path cutting together.
  server.on(route(kGitHubSums), Reply::text(std::string(64, 'f') + " other.zip\n" + upper + "  dist/VELMO-WIN64.ZIP\n"));
  server.on(route(kGitHubArchive), Reply::text(archive));
  release.asset_size = archive.size();

  // Declared outside the block so that the path can be checked after the result has gone: the file
  // must exist as long as the result does, and no longer.
  fs::path kept;
  {
    auto got = download(dir.path());
    ASSERT_TRUE(got) << got.error().text();
    kept = got->path();
    EXPECT_EQ(kept.parent_path(), dir.path());
    EXPECT_TRUE(is_temp_file_name(kept.filename().string())) << kept;
    // Read once through the handed-over file and once by name, which shows that both lead to the
    // same complete bytes.
    EXPECT_EQ(read_all(got->file()), archive);
    EXPECT_EQ(test::read_text(kept), archive);
  }
  EXPECT_FALSE(fs::exists(kept));

  // The five are checking, the note on the list, downloading with 0 bytes, verifying, and the note
  // on the archive. Byte reports could only come between the third and the fourth, which is why
  // the later ones are counted from the end.
  ASSERT_GE(reports.size(), 5u);
  EXPECT_EQ(reports.front().stage, "checking");
  EXPECT_EQ(reports.front().message, "Fetching checksums for v2.1.5 from GitHub\u2026");
  // The total is known before any answer, since the release gave the size.
  EXPECT_EQ(reports.front().total, archive.size());
  EXPECT_EQ(reports[2].stage, "downloading");
  EXPECT_EQ(reports[2].message, "Downloading Velmo v2.1.5 from GitHub\u2026");
  EXPECT_EQ(reports[2].bytes, 0u);
  EXPECT_EQ(reports[reports.size() - 2].stage, "verifying");
  EXPECT_EQ(reports[reports.size() - 2].message, "Verifying SHA-256 checksum\u2026");
  EXPECT_EQ(reports[reports.size() - 2].bytes, archive.size());
  EXPECT_EQ(notes(), (std::vector<std::string>{
                         "SHA256SUMS.txt of v2.1.5 from GitHub",
                         "velmo-win64.zip of v2.1.5 from GitHub, SHA-256 checked against the SHA256SUMS.txt of GitHub"}));
  for (const auto& r : reports) {
    if (r.stage == "source") {
      EXPECT_EQ(r.total, std::nullopt);
    }
  }

  // Without a folder: the anonymous file, which no name reaches and nothing of which stays.
  auto anonymous = download(std::nullopt);
  ASSERT_TRUE(anonymous) << anonymous.error().text();
  EXPECT_TRUE(anonymous->path().empty());
  EXPECT_EQ(read_all(anonymous->file()), archive);
  EXPECT_TRUE(folder_is_empty());
}

TEST_F(ArchiveDownload, TakesTheChecksumsOnlyFromTheService) {
  struct Case {
    std::optional<std::string> sums_url;
    std::optional<Reply> sums;
    std::string text;  // the start of the failure
  };
  const std::string sums_404 = "Downloading SHA256SUMS.txt: " + kGitHubSums + " returned HTTP 404 Not Found";
  // A row without a reply expects a refusal before any request: no list address, or one on the
  // mirror's host. A 404 keeps its plain text, while 503 and 429 get the mapped ones. The last row
  // is one byte over 1 MiB (1,048,576).
  for (const auto& c : std::vector<Case>{
           {std::nullopt, std::nullopt, "Release is missing SHA256SUMS.txt \u2014 cannot verify update integrity"},
           {"https://dl.velmo-launcher.org/launcher/velmo/releases/download/v2.1.5/SHA256SUMS.txt", std::nullopt,
            "Refusing checksums from an unknown host"},
           {kGitHubSums, Reply::status_only(404), sums_404},
           {kGitHubSums, Reply::status_only(503),
            std::string(kGitHubUnreachableText) + ": Downloading SHA256SUMS.txt: github.com cannot be reached"},
           {kGitHubSums, Reply::status_only(429),
            std::string(kGitHubRateLimitedText) + ": Downloading SHA256SUMS.txt: github.com refuses requests"},
           {kGitHubSums, Reply::text(std::string(63, 'a') + "  velmo-win64.zip\n"),
            "SHA256SUMS.txt did not contain a SHA-256 entry for velmo-win64.zip"},
           {kGitHubSums, Reply::text(std::string(1'048'577, '#')), "Downloading SHA256SUMS.txt: The answer of"},
       }) {
    release.checksums_url = c.sums_url;
    if (c.sums) server.on(route(kGitHubSums), *c.sums);
    // The server counts over the whole table, so each row compares the difference and not the
    // total.
    std::size_t before = server.request_count();
    auto got = download(dir.path());
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().text().starts_with(c.text)) << got.error().text();
    // Nothing but the list itself was asked for, and only of the service.
    EXPECT_EQ(server.request_count() - before, c.sums ? 1u : 0u) << c.text;
  }
  // Holds for the row whose list address names the mirror as well.
  EXPECT_EQ(requests_to("dl.velmo-launcher.org"), 0u);
  EXPECT_TRUE(folder_is_empty());
}

TEST_F(ArchiveDownload, ASlowServiceLeadsToTheMirrorAndThenToTheServiceWithoutAFloor) {
  std::string archive = test::pattern_bytes(0, 1'500'000);
  // The capture copies the original function before the assignment replaces it, so inner calls the
  // real download and not this lambda.
  transport.download = [this, inner = transport.download](std::string_view url, const SpeedFloor& floor) -> Result<HttpBody> {
    // 2,048,000 bytes in 20 s is 102,400 bytes a second. The reader below lets 1,000,000 bytes
    // through and then moves the clock by 20 s, which makes 50,000 a second and falls under the
    // floor.
    EXPECT_EQ(floor.min_bytes, 2'048'000u);
    EXPECT_EQ(floor.window, 20s);
    auto body = inner(url, floor);
    if (!body) return body;
    body->reader = std::make_unique<JumpingReader>(std::move(body->reader), 1'000'000, 20s, now);
    return body;
  };
  server.on(route(kGitHubArchive), Reply::text(archive));
  // The digest is well formed but not the archive's. The third try therefore gets the whole file
  // and fails only at the comparison, which proves that it was not stopped for its speed.
  server.on(route(kGitHubSums), Reply::text(std::string(64, '0') + "  velmo-win64.zip\n"));

  const std::string too_slow = "GitHub sent 1000000 bytes in 20.0 s, under 100 KB/s: given up";
  // The mirror has no route in this test, and the server answers that with a 404.
  const std::string mirror_missing = "Downloading velmo-win64.zip: " + kMirrorArchive + " returned HTTP 404 Not Found";
  auto failed = download(dir.path());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(),
            "velmo-win64.zip of v2.1.5 could not be downloaded from GitHub (" + too_slow + "), nor from the mirror (" +
                mirror_missing + "), nor from GitHub (SHA-256 mismatch for velmo-win64.zip from GitHub: expected " +
                std::string(64, '0') + ", got " + test::sha256_hex(archive) + ")");
  // A note is written when a failed source has a successor. The third failure has none, so it
  // appears only in the final error and the list ends with two of them.
  EXPECT_EQ(notes(), (std::vector<std::string>{
                         "SHA256SUMS.txt of v2.1.5 from GitHub",
                         "GitHub did not give velmo-win64.zip (" + too_slow + "): downloading it from the mirror instead",
                         "the mirror did not give velmo-win64.zip (" + mirror_missing +
                             "): downloading it from GitHub instead",
                     }));
  EXPECT_EQ(requests_to("dl.velmo-launcher.org"), 1u);
  EXPECT_TRUE(folder_is_empty());

  // The same with the right list: the third try brings the archive.
  reports.clear();
  now = {};
  // Only the list changes. The slow reader is still in place and the mirror still has nothing, so
  // the run takes the same path, and its last try now passes the comparison.
  publish(archive);
  expect_delivered(download(dir.path()), archive, "GitHub");
}

TEST_F(ArchiveDownload, AMirrorMismatchDoesNotAskTheServiceAgain) {
  std::string archive = test::pattern_bytes(7, 200'000);
  publish(archive);
  server.on(route(kGitHubArchive), Reply::status_only(500));
  server.on(route(kMirrorArchive), Reply::text("a foreign archive"));
  auto got = download(dir.path());
  ASSERT_FALSE(got);
  const std::string text = got.error().text();
  EXPECT_TRUE(text.starts_with("velmo-win64.zip of v2.1.5 could not be downloaded from GitHub (Downloading "
                               "velmo-win64.zip: github.com cannot be reached"))
      << text;
  // The text ends with the mirror's failure, so there was no third try, unlike in the slow-service
  // test, where the error names three.
  EXPECT_TRUE(text.ends_with("), nor from the mirror (SHA-256 mismatch for velmo-win64.zip from the mirror: expected " +
                             test::sha256_hex(archive) + ", got " + test::sha256_hex("a foreign archive") + ")"))
      << text;
  EXPECT_EQ(requests_to("github.com"), 2u);  // the list and one try of the archive
  EXPECT_EQ(requests_to("dl.velmo-launcher.org"), 1u);
  EXPECT_TRUE(folder_is_empty());

  // A mirror that has the archive makes up for the service.
  server.on(route(kMirrorArchive), Reply::text(archive));
  // The service still answers 500, so this archive can only have come from the mirror. The digest
  // it is held against is again the one from the service's list.
  expect_delivered(download(dir.path()), archive, "the mirror");
}

TEST_F(ArchiveDownload, AFullDiskStopsAtOnce) {
  publish(test::pattern_bytes(0, 400'000));
  server.on(route(kMirrorArchive), Reply::text(test::pattern_bytes(0, 400'000)));
  int writes = 0;
  seams.write = [&](platform::File& file, std::span<const std::byte> piece) {
    // Two pieces are written and the third fails, so a partly filled file exists and has to be
    // removed. The archive must take at least three pieces for this to happen.
    if (++writes > 2) return platform::FileError{ENOSPC, std::strerror(ENOSPC)};
    return file.write_all(piece);
  };
  for (std::optional<fs::path> folder : {std::optional<fs::path>(dir.path()), std::optional<fs::path>()}) {
    writes = 0;
    auto got = download(folder);
    ASSERT_FALSE(got);
    // The error stands alone, without the "could not be downloaded from" frame: a local failure is
    // not blamed on a source, and the mirror, which has the archive, is not asked.
    EXPECT_EQ(got.error().text(), fmt::format("Writing update archive: {} (os error {})", std::strerror(ENOSPC), ENOSPC));
    EXPECT_EQ(requests_to("dl.velmo-launcher.org"), 0u);
    EXPECT_TRUE(folder_is_empty());
  }

  // A folder that cannot hold the file is the same kind of failure.
  seams.write = {};
  auto nowhere = download(dir / "missing");
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(nowhere.error().text().starts_with("Creating temporary download file: ")) << nowhere.error().text();
  EXPECT_EQ(requests_to("dl.velmo-launcher.org"), 0u);
}

TEST_F(ArchiveDownload, TakesAnArchiveOf256MiBAndNotAByteMore) {
  // 256 × 1,048,576 bytes.
  constexpr std::uint64_t limit = 268'435'456;
  // The bytes go nowhere: the caps and the digest are what is tested, not the disk.
  std::uint64_t written = 0;
  // Reports success without writing. That the exact case still passes shows that the digest is
  // taken from the bytes as they arrive and not read back from the file.
  seams.write = [&](platform::File&, std::span<const std::byte> piece) {
    written += piece.size();
    return platform::FileError{};
  };
  std::string digest = test::pattern_sha256_hex(limit);
  server.on(route(kGitHubSums), Reply::text(digest + "  velmo-win64.zip\n"));
  server.on(route(kGitHubArchive), Reply::generated(limit));
  auto exact = download(dir.path());
  ASSERT_TRUE(exact) << exact.error().text();
  EXPECT_EQ(written, limit);
  // Overwrites the result to release its temporary file; held until the end, it would still lie in
  // the folder at the last check.
  exact = fail("dropped");

  // Announced one byte over: refused before a byte is read, on each source.
  written = 0;
  // The digest in the list no longer matters, as the announced length is judged first. "exceeds"
  // marks this early refusal, and "exceeded" below the one found by counting.
  Reply over = Reply::generated(limit + 1);
  server.on(route(kGitHubArchive), over);
  server.on(route(kMirrorArchive), over);
  auto announced = download(dir.path());
  ASSERT_FALSE(announced);
  EXPECT_EQ(announced.error().text(),
            "velmo-win64.zip of v2.1.5 could not be downloaded from GitHub (Update archive exceeds size limit), nor "
            "from the mirror (Update archive exceeds size limit)");
  EXPECT_EQ(written, 0u);

  // The release's own size counts when the answer announces none.
  release.asset_size = limit + 1;
  // Ten bytes ended by closing the connection, with no length announced. The answer itself is well
  // under the cap, so the refusal can only come from the release's size.
  Reply unannounced = Reply::generated(10);
  unannounced.framing = Reply::Framing::close;
  server.on(route(kGitHubArchive), unannounced);
  server.on(route(kMirrorArchive), unannounced);
  auto by_release = download(dir.path());
  ASSERT_FALSE(by_release);
  EXPECT_TRUE(by_release.error().text().find("(Update archive exceeds size limit), nor") != std::string::npos);

  // Unannounced, the running total stops it.
  release.asset_size = std::nullopt;
  // Keeps the closing framing and replaces the body, so neither the answer nor the release tells
  // the size beforehand.
  unannounced.body = {{.generated = limit + 1}};
  server.on(route(kGitHubArchive), unannounced);
  server.on(route(kMirrorArchive), Reply::status_only(404));
  auto counted = download(dir.path());
  ASSERT_FALSE(counted);
  EXPECT_TRUE(counted.error().text().starts_with(
      "velmo-win64.zip of v2.1.5 could not be downloaded from GitHub (Update archive exceeded size limit), nor"))
      << counted.error().text();
  // The piece that would cross the limit is refused before it is written. What was written
  // therefore stops at the limit or less than one piece below it.
  EXPECT_GT(written, limit - kArchivePiece);
  EXPECT_LE(written, limit);
  EXPECT_TRUE(folder_is_empty());
}

TEST_F(ArchiveDownload, ReportsBytesAtMostEveryTenthOfASecond) {
  std::string archive = test::pattern_bytes(0, 3'000'000);
  publish(archive);
  // Filters the reports anew at each call, so it has to be called after the download whose reports
  // are wanted.
  auto downloading = [this] {
    std::vector<InstallProgress> out;
    for (const auto& r : reports) {
      if (r.stage == "downloading") out.push_back(r);
    }
    return out;
  };

  // The clock stands still: a download that ends within its first 100 ms reports no bytes.
  ASSERT_TRUE(download(dir.path()));
  ASSERT_EQ(downloading().size(), 1u);
  EXPECT_EQ(downloading()[0].bytes, 0u);
  EXPECT_EQ(downloading()[0].total, std::nullopt);  // the release gives no size, the answer comes later

  // 40 ms a piece: a report on every third piece at most, each with more bytes than the last.
  reports.clear();
  std::size_t calls = 0;
  // Each reading of the clock moves it by 40 ms. Two readings make 80 ms, too little for a report,
  // and the third makes 120 ms.
  seams.now = [&] {
    ++calls;
    return now += 40ms;
  };
  ASSERT_TRUE(download(dir.path()));
  auto seen = downloading();
  // At least two byte reports besides the opening one, so the loop below has something to compare.
  ASSERT_GT(seen.size(), 2u);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GT(seen[i].bytes, seen[i - 1].bytes);
    EXPECT_LE(seen[i].bytes, archive.size());
    // The opening report is left out: it comes before the answer, when the total is still unknown.
    // From then on the total is the length the answer announced.
    EXPECT_EQ(seen[i].total, archive.size());
  }
  // The opening report does not depend on the clock and is taken off. Each of the others needs at
  // least three readings, so 30 readings allow 10 of them at most.
  EXPECT_LE(seen.size() - 1, calls / 3);
}

}  // namespace
}  // namespace velmo::updater
