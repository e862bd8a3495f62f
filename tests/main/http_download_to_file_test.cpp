// download_to_file with a content client: the size cap, progress, HTTPS only, and failures that
// must never pass for a complete download.
#include <gtest/gtest.h>

#include <filesystem>

#include "main/file_helpers.hpp"
#include "main/http.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_server.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Reply;
using test::TlsServer;

const std::string kHost = "downloads.velmo.test";
const std::string kUrl = "https://" + kHost + "/mod.zip";

struct Report {
  std::uint64_t received;
  std::optional<std::uint64_t> total;
  bool operator==(const Report&) const = default;
};

class DownloadToFile : public ::testing::Test {
 protected:
  HttpClient client(std::chrono::milliseconds wait = 900s) {
    auto c = make_http_client({.user_agent = "TAVERIN Launcher/0.1",
                               .connect_timeout = 15s,
                               .wait_timeout = wait});
    EXPECT_TRUE(c);
    return *c;
  }

  platform::File new_file(const std::string& name) {
    platform::File f;
    EXPECT_FALSE(platform::File::create_new(dir / name, f));
    return f;
  }

  Result<platform::File> download(std::string_view url, std::uint64_t cap,
                                  const SteadyNow& now = {}) {
    reports.clear();
    return download_to_file(client(), url, "mod.zip", new_file(fmt::format("f{}", ++files)), cap,
                            [&](std::uint64_t r, std::optional<std::uint64_t> t) {
                              reports.push_back({r, t});
                            },
                            now);
  }

  std::string file_text() const { return test::read_text(dir / fmt::format("f{}", files)); }

  TlsServer server{{kHost, "cdn.velmo.test"}};
  test::ScopedHttpSeam seam{server.seam()};
  test::TempDir dir;
  int files = 0;
  std::vector<Report> reports;
};

TEST_F(DownloadToFile, WritesTheBodyAndHandsTheFileBackRewound) {
  server.on("/mod.zip", Reply::generated(1'000'000));
  auto file = download(kUrl, 512ull << 20);
  ASSERT_TRUE(file) << file.error().text();
  std::byte first[4];
  std::size_t got = 0;
  ASSERT_FALSE(file->read(first, got));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 4), test::pattern_bytes(0, 4));
  EXPECT_EQ(file_text(), test::pattern_bytes(0, 1'000'000));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("User-Agent"), "TAVERIN Launcher/0.1");
  EXPECT_EQ(requests[0].header("Accept"), "*/*");
}

// The digest is taken as the bytes are written, so it is the file's without reading it back.
TEST_F(DownloadToFile, TheHashedDownloadCarriesTheDigestOfWhatItWrote) {
  server.on("/mod.zip", Reply::generated(3'000'000));
  auto got = download_to_hashed_file(client(), kUrl, "mod.zip", new_file("hashed"), 512ull << 20, {});
  ASSERT_TRUE(got) << got.error().text();
  ASSERT_TRUE(got->sha256);
  platform::File written;
  ASSERT_FALSE(platform::File::open_read(dir / "hashed", written));
  auto read_back = sha256_file_limited(std::move(written), 512ull << 20);
  ASSERT_TRUE(read_back);
  EXPECT_EQ(*got->sha256, *read_back);
}

TEST_F(DownloadToFile, ProgressIsReportedAtStartAtEndAndAtMostEvery100ms) {
  server.on("/mod.zip", Reply::generated(1'000'000));
  auto t0 = std::chrono::steady_clock::time_point();
  ASSERT_TRUE(download(kUrl, 2'000'000, [&] { return t0; }));
  EXPECT_EQ(reports, (std::vector<Report>{{0, 1'000'000}, {1'000'000, 1'000'000}}));

  // A clock that moves 100 ms on every look: a report after every piece read.
  auto t = t0;
  ASSERT_TRUE(download(kUrl, 2'000'000, [&] { return t += 100ms; }));
  ASSERT_GT(reports.size(), 3u);
  EXPECT_EQ(reports.front(), (Report{0, 1'000'000}));
  EXPECT_EQ(reports.back(), (Report{1'000'000, 1'000'000}));
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_LE(reports[i - 1].received, reports[i].received);
    EXPECT_LE(reports[i].received - reports[i - 1].received, 128u * 1024);
  }
}

TEST_F(DownloadToFile, TheCapHoldsWhetherTheLengthIsAnnouncedOrNot) {
  using F = Reply::Framing;
  struct Case {
    std::uint64_t size;
    F framing;
    bool passes;
  };
  const std::uint64_t cap = 300'000;
  for (const Case& c : std::vector<Case>{
           {cap, F::length, true},
           {cap + 1, F::length, false},
           {cap, F::chunked, true},
           {cap + 1, F::chunked, false},
           {cap, F::close, true},
           {cap + 1, F::close, false},
           {64ull << 20, F::close, false},
       }) {
    Reply r = Reply::generated(c.size);
    r.framing = c.framing;
    server.on("/mod.zip", r);
    auto file = download(kUrl, cap);
    ASSERT_EQ(bool(file), c.passes) << c.size;
    EXPECT_LE(fs::file_size(dir / fmt::format("f{}", files)), cap);
    if (c.passes) continue;
    EXPECT_EQ(file.error().text(), "mod.zip exceeds the download size limit");
    // An announced excess is refused before any of the body is taken.
    if (c.framing == F::length) {
      EXPECT_TRUE(reports.empty());
    }
  }
  // The 64 MiB body was abandoned, not read to its end.
  EXPECT_TRUE(server.wait_for_client_closes(1, 5s));
}

TEST_F(DownloadToFile, FailuresCarryTheLabel) {
  Reply dropped = Reply::generated(100'000);
  dropped.content_length = 500'000;
  dropped.ending = Reply::Ending::drop;
  server.on("/dropped", dropped);
  Reply dropped_chunked = dropped;
  dropped_chunked.framing = Reply::Framing::chunked;
  server.on("/dropped-chunked", dropped_chunked);
  // Without a length, only the TLS close alert tells the whole body from a cut one.
  Reply dropped_unframed = dropped;
  dropped_unframed.framing = Reply::Framing::close;
  server.on("/dropped-unframed", dropped_unframed);
  server.on("/missing", Reply::status_only(404));
  server.on("/busy", Reply::status_only(503));
  server.on("/plain", Reply::redirect("http://" + kHost + "/mod.zip"));

  struct Case {
    std::string url, starts_with;
  };
  for (const Case& c : std::vector<Case>{
           {"https://" + kHost + "/missing",
            "Downloading mod.zip: https://" + kHost + "/missing returned HTTP 404 Not Found"},
           {"https://" + kHost + "/busy",
            "Downloading mod.zip: https://" + kHost + "/busy returned HTTP 503 Service Unavailable"},
           {"http://" + kHost + "/mod.zip",
            "Downloading mod.zip: Refusing http://" + kHost + "/mod.zip: only HTTPS addresses"},
           {"https://" + kHost + "/plain",
            "Downloading mod.zip: Refusing a redirect to an address that is not HTTPS: http://"},
           {"not an address", "Downloading mod.zip: not an address is no valid address"},
#ifdef _WIN32
           // WinHTTP tells a cut body by its length only: one cut among its chunks, or framed by
           // the end of the connection alone, it hands over as whole (the callers' digests still
           // refuse it).
           {"https://" + kHost + "/dropped", "the connection closed before the answer was complete"},
#else
           {"https://" + kHost + "/dropped", "transfer closed with 400000 bytes remaining"},
           {"https://" + kHost + "/dropped-chunked", "transfer closed with outstanding read data"},
           {"https://" + kHost + "/dropped-unframed",
            "the connection closed before the answer was complete"},
#endif
       }) {
    auto file = download(c.url, 1 << 20);
    ASSERT_FALSE(file) << c.url;
    EXPECT_TRUE(file.error().text().starts_with(c.starts_with)) << file.error().text();
  }
#ifdef _WIN32
  EXPECT_EQ(server.request_count(), 4u);  // the plain address was never asked
#else
  EXPECT_EQ(server.request_count(), 6u);  // the plain address was never asked
#endif
}

TEST_F(DownloadToFile, FollowsHttpsRedirectsToOtherHosts) {
  server.on(kHost + "/mod.zip", Reply::redirect("https://cdn.velmo.test/files/mod.zip"));
  server.on("cdn.velmo.test/files/mod.zip", Reply::text("zip bytes"));
  auto file = download(kUrl, 1 << 20);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ(file_text(), "zip bytes");
}

TEST_F(DownloadToFile, ARedirectLoopEndsAfterTenHops) {
  server.on("/loop", Reply::redirect("https://" + kHost + "/loop"));
  auto file = download("https://" + kHost + "/loop", 1 << 20);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().text(), "Downloading mod.zip: too many redirects (more than 10)");
  EXPECT_EQ(server.request_count(), 11u);
}

TEST_F(DownloadToFile, AStalledBodyFailsAfterTheWaitTimeOut) {
  Reply stops = Reply::text("part");
  stops.content_length = 1000;
  stops.ending = Reply::Ending::stall;
  server.on("/mod.zip", stops);
  // The window is wide enough that a loaded machine's slow head is not taken for the stall.
  auto file = download_to_file(client(1500ms), kUrl, "mod.zip", new_file("stalled"), 1 << 20, {});
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().text(), "no data received for 1.5 s");
}

TEST_F(DownloadToFile, AFailedDownloadLeavesNoTemporaryFileBehind) {
  server.on("/mod.zip", Reply::generated(2'000'000));
  {
    auto temp = TempFile::create_in(dir.path());
    ASSERT_TRUE(temp);
    auto file = download_to_file(client(), kUrl, "mod.zip", std::move(temp->file()), 1'000'000, {});
    ASSERT_FALSE(file);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace velmo
