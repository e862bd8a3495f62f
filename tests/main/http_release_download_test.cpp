// release_download: the stall time-out of the reader, and the streaming thread's life.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "main/http.hpp"
#include "support/test_release_hosts.hpp"
#include "support/tls_server.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::TlsServer;

// Opens downloads whose body is passed on by a background thread, and checks both what the reader
// gets and that the thread goes away. The fixture notes the number of threads in the process
// before the test body runs; expect_threads_back waits for the server to go idle and then for that
// number to return. A test registers its reply first, opens the download, and reads to the end or
// to an error. Some tests then reset the reader to stop the transfer, while others keep it to see
// the thread end without that.
const std::string kPath = "/velmo-launcher/velmo/releases/download/v2.1.5/velmo-win64.zip";
const std::string kUrl = "https://github.com" + kPath;
constexpr auto kStall = 800ms;

// The directory holds one entry for each thread of this process, so counting entries counts
// threads. The iterator throws if the directory is absent.
std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

class ReleaseDownload : public ::testing::Test {
 protected:
  // Runs after the members are built, so threads the server has started by then belong to the
  // baseline. A skip here also skips the test body, before thread_count could throw.
  void SetUp() override {
    if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "no thread list here";
    baseline_ = thread_count();
  }

  // The server's connections are over and no thread of the download is left.
  void expect_threads_back() {
    ASSERT_TRUE(server.wait_until_idle(5s));
    // A thread can take a moment to disappear, so the count is polled up to 500 times at 10 ms,
    // about 5 s, before it is judged.
    for (int i = 0; i < 500 && thread_count() != baseline_; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(thread_count(), baseline_);
  }

  TlsServer server;
  test::ScopedHttpSeam seam{server.seam()};
  std::size_t baseline_ = 0;
};

// Hands a failed read back to the caller, dropping the bytes collected so far, because several
// tests expect the error and compare its text.
Result<std::string> read_all(HttpBody& body) {
  std::string out;
  std::byte buf[10'000];
  for (;;) {
    auto n = body.read(buf);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.append(reinterpret_cast<const char*>(buf), *n);
  }
}

TEST_F(ReleaseDownload, StreamsTheWholeBodyWithItsLength) {
  server.on(kPath, Reply::generated(5'000'000));
  auto body = release_download(kUrl, kStall, test::kTestReleaseHosts);
  ASSERT_TRUE(body) << body.error().text();
  EXPECT_EQ(body->content_length, 5'000'000u);
  auto all = read_all(*body);
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(*all, test::pattern_bytes(0, 5'000'000));
  // Reading again after the end gives 0 once more and no error, even with a span that has no room.
  auto again = body->read(std::span<std::byte>());
  EXPECT_TRUE(again && *again == 0);
  body.value().reader.reset();
  expect_threads_back();
}

TEST_F(ReleaseDownload, AnUnknownHostIsRefusedAndNothingSent) {
  auto r = release_download("https://evil.example/velmo-win64.zip", kStall, test::kTestReleaseHosts);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Refusing to connect to an unknown host: https://evil.example/velmo-win64.zip");
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(ReleaseDownload, AnErrorAnswerComesAsHttpGetMadeIt) {
  server.on(kPath, Reply::status_only(404));
  auto r = release_download(kUrl, kStall, test::kTestReleaseHosts);
  ASSERT_FALSE(r);
  // The message and the marker must both survive the way from the streaming thread to the caller.
  EXPECT_EQ(r.error().text(), kUrl + " returned HTTP 404 Not Found");
  EXPECT_NE(r.error().find<NotFound>(), nullptr);
  expect_threads_back();
}

TEST_F(ReleaseDownload, NoAnswerWithinTheStallIsUnreachable) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine's WinHTTP ends a wait on a silent server at its time-out only, not when the request is closed";
#endif
  Reply silent;
  silent.stall_before_head = true;
  server.on(kPath, silent);
  auto started = std::chrono::steady_clock::now();
  auto r = release_download(kUrl, kStall, test::kTestReleaseHosts);
  ASSERT_FALSE(r);
  // A loose upper bound: the stall of 0.8 s has to end the wait, with room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(r.error().text(), "github.com cannot be reached: no answer within 0.8 s");
  EXPECT_NE(r.error().find<Unreachable>(), nullptr);
  // The request was stopped, not left waiting on its own 300 s.
  EXPECT_TRUE(server.wait_for_client_closes(1, 5s));
  expect_threads_back();
}

TEST_F(ReleaseDownload, ABodyThatStopsFailsTheReadAfterTheStall) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine's WinHTTP ends a wait on a silent server at its time-out only, not when the request is closed";
#endif
  Reply stops = Reply::text("first part");
  // 10 of 1000 announced bytes arrive. The head is complete, so opening succeeds and the stall
  // shows up only in a read.
  stops.content_length = 1000;
  stops.ending = Reply::Ending::stall;
  server.on(kPath, stops);
  auto body = release_download(kUrl, kStall, test::kTestReleaseHosts);
  ASSERT_TRUE(body) << body.error().text();
  auto all = read_all(*body);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().text(), "nothing received for 0.8 s");
  body.value().reader.reset();
  EXPECT_TRUE(server.wait_for_client_closes(1, 5s));
  expect_threads_back();
}

TEST_F(ReleaseDownload, ASlowSteadyBodyLongerThanTheStallPasses) {
  // 3 s in all, more than the stall, yet each gap and the handshake of a loaded machine far
  // inside it.
  Reply slow = Reply::paced("0123456789", 60, 50ms);
  slow.head_delay = 200ms;
  server.on(kPath, slow);
  // The stall is 2 s here in place of kStall; the body alone takes longer than that, so a limit on
  // the whole transfer would fail this test.
  auto body = release_download(kUrl, 2s, test::kTestReleaseHosts);
  ASSERT_TRUE(body) << body.error().text();
  auto all = read_all(*body);
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(all->size(), 600u);
}

TEST_F(ReleaseDownload, ADroppedConnectionEndsTheReaderThreadByItself) {
  Reply dropped = Reply::generated(200'000);
  // 200,000 of 1,000,000 bytes are sent before the connection drops, which gives the 800000 in the
  // message below.
  dropped.content_length = 1'000'000;
  dropped.ending = Reply::Ending::drop;
  server.on(kPath, dropped);
  auto body = release_download(kUrl, kStall, test::kTestReleaseHosts);
  ASSERT_TRUE(body) << body.error().text();
  auto all = read_all(*body);
  ASSERT_FALSE(all);
#ifdef _WIN32
  EXPECT_EQ(all.error().text(), "the connection closed before the answer was complete");
#else
  EXPECT_EQ(all.error().text(), "transfer closed with 800000 bytes remaining to read");
#endif
  // Still holding the stream: the thread has ended all the same.
  expect_threads_back();
}

TEST_F(ReleaseDownload, DroppingTheStreamStopsTheTransferAndItsThread) {
  // 1 GiB is far more than the single read of at most 1000 bytes takes, so the transfer is still
  // under way when the reader is dropped.
  server.on(kPath, Reply::generated(1ull << 30));
  auto body = release_download(kUrl, kStall, test::kTestReleaseHosts);
  ASSERT_TRUE(body) << body.error().text();
  std::byte buf[1000];
  ASSERT_TRUE(body->read(buf));
  auto started = std::chrono::steady_clock::now();
  // Destroying the reader has to end the transfer promptly and not wait for the rest of the body.
  body.value().reader.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(server.wait_for_client_closes(1, 5s));
  expect_threads_back();
}

}  // namespace
}  // namespace velmo
