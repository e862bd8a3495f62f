// Throughput of download_to_file against the curl program, both fetching the same 1 GiB body
// from the same loopback TLS server into a file, in turns. Goal: no slower than curl (the medians'
// times, ours over curl's, 1.0 at most). Then the
// same body through release_download's streaming thread, and the peak memory of all our rounds:
// a few MiB of buffers, never the body.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "main/http.hpp"
#include "support/temp_dir.hpp"
#include "support/test_release_hosts.hpp"

#include "spread.hpp"
#include "support/tls_server.hpp"

// Times the same generated body over three client paths and checks each transfer's length before
// its time counts. One TlsServer serves them all: the launcher's own clients reach it through the
// ScopedHttpSeam, curl through its command line. The run functions return success and hand back
// the elapsed time through took; main collects the times, and the first failure ends the program
// with status 1. The server and seam must therefore outlive every round.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::uint64_t kSize = 1ull << 30;
constexpr int kRounds = 3;
const std::string kHost = "downloads.velmo.test";
const std::string kUrl = "https://" + kHost + "/body.bin";
const std::string kReleasePath = "/velmo-launcher/velmo/releases/download/v0/velmo-win64.zip";

// Linux reports ru_maxrss in KiB, hence the division. It is a high-water mark that never falls,
// and RUSAGE_SELF leaves the curl child out.
double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The client and the empty target file are made before the clock starts, so only the transfer is
// timed. A true result from create_new means failure.
bool run_launcher_client(const fs::path& target, Clock::duration& took) {
  auto client = velmo::make_content_client();
  if (!client) return false;
  velmo::platform::File file;
  if (velmo::platform::File::create_new(target, file)) return false;
  auto start = Clock::now();
  auto r = velmo::download_to_file(*client, kUrl, "body.bin", std::move(file), kSize, {});
  took = Clock::now() - start;
  if (!r) std::fprintf(stderr, "download_to_file: %s\n", r.error().text().c_str());
  // The size is asked for only after a successful download, and a body of any other length fails
  // the round.
  return r && fs::file_size(target) == kSize;
}

// The clock starts before the request, so connecting and waiting for the answer count too. Each
// read overwrites the same 128 KiB buffer, so the body is never gathered in memory.
bool run_release_download(Clock::duration& took) {
  auto start = Clock::now();
  auto body = velmo::release_download("https://github.com" + kReleasePath, 20s,
                                       velmo::test::kTestReleaseHosts);
  if (!body) {
    std::fprintf(stderr, "release_download: %s\n", body.error().text().c_str());
    return false;
  }
  std::vector<std::byte> buffer(128 * 1024);
  std::uint64_t total = 0;
  for (;;) {
    auto n = body->read(buffer);
    if (!n) {
      std::fprintf(stderr, "release_download read: %s\n", n.error().text().c_str());
      return false;
    }
    // A successful read of zero bytes is the end of the body; the total then shows whether it
    // ended early.
    if (*n == 0) break;
    total += *n;
  }
  took = Clock::now() - start;
  return total == kSize;
}

bool run_curl(const velmo::test::TlsServer& server, const fs::path& target, Clock::duration& took) {
  // The URL keeps its host name, which the certificate is checked against, while --connect-to
  // sends the connection to the server's loopback port. --cacert makes curl accept that server's
  // certificate authority.
  std::vector<std::string> args{"curl", "--silent", "--show-error", "--fail", "--http1.1",
                                "--cacert", server.ca_file().string(),
                                "--connect-to", fmt::format("{}:443:127.0.0.1:{}", kHost, server.port()),
                                "--output", target.string(), kUrl};
  // These pointers lead into the strings of args, so args must stay unchanged until the spawn; the
  // null pointer ends the list as posix_spawnp requires.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Curl's time includes starting the process and waiting for its exit.
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  took = Clock::now() - start;
  // WEXITSTATUS has meaning only after WIFEXITED, so the order of these tests matters.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::file_size(target) == kSize;
}

}  // namespace

int main() {
  std::vector<std::string> hosts = velmo::test::release_host_names();
  // The server is given kHost beside the release hosts, since both kinds of URL are fetched from
  // it.
  hosts.push_back(kHost);
  velmo::test::TlsServer server(hosts);
  server.on("/body.bin", velmo::test::Reply::generated(kSize));
  server.on(kReleasePath, velmo::test::Reply::generated(kSize));
  velmo::test::ScopedHttpSeam seam(server.seam());
  velmo::test::TempDir dir;
  // Taken once the server is set up, so the difference printed at the end leaves out memory peaks
  // reached before the rounds.
  double rss_at_start = peak_rss_mib();

  std::vector<Clock::duration> ours, theirs;
  for (int round = 0; round < kRounds; ++round) {
    Clock::duration took{};
    fs::path a = dir / fmt::format("launcher-{}.bin", round);
    if (!run_launcher_client(a, took)) return 1;
    ours.push_back(took);
    // Removing each file before the next transfer keeps at most one 1 GiB body on disk.
    fs::remove(a);
    fs::path b = dir / fmt::format("curl-{}.bin", round);
    if (!run_curl(server, b, took)) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    theirs.push_back(took);
    fs::remove(b);
  }
  std::vector<Clock::duration> streamed;
  for (int round = 0; round < kRounds; ++round) {
    Clock::duration took{};
    if (!run_release_download(took)) return 1;
    streamed.push_back(took);
  }
  auto med = [](const std::vector<Clock::duration>& v) {
    std::vector<double> s;
    for (auto d : v) s.push_back(std::chrono::duration<double>(d).count());
    return velmo::bench::median(std::move(s));
  };
  const double ours_s = med(ours), curl_s = med(theirs);
  fmt::print("{}\n", velmo::bench::machine_load());
  // The body is 1024 MiB, so 1024 over the seconds is the rate: 2 s gives 512 MiB/s.
  fmt::print("download_to_file, 1 GiB over loopback TLS: {:.2f} s, {:.0f} MiB/s (median of {})\n", ours_s,
             1024 / ours_s, kRounds);
  fmt::print("curl command line, same body and server:   {:.2f} s, {:.0f} MiB/s (median of {})\n", curl_s,
             1024 / curl_s, kRounds);
  fmt::print("ratio of times download_to_file / curl: {:.2f} (goal: 1.0 or less)\n", ours_s / curl_s);
  const double streamed_s = med(streamed);
  fmt::print("release_download, same body, read and dropped: {:.0f} MiB/s (median of {})\n", 1024 / streamed_s,
             kRounds);
  fmt::print("peak memory over the start, all our rounds: {:.1f} MiB (the body is 1024 MiB)\n",
             peak_rss_mib() - rss_at_start);
  return 0;
}
