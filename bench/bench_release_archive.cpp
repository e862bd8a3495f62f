// download_release_archive of a 200 MiB release archive from the loopback TLS server standing in
// for the code-hosting service, against download_to_file of the same body from the same server,
// in turns in the same run. The archive streams through the release download's thread and is
// hashed while it is written, so the goal is at most 1.3 times download_to_file; and the peak
// memory stays a few MiB of buffers, never the body.
#include <sys/resource.h>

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
#include "support/tls_server.hpp"
#include "updater/release_download.hpp"

#include "spread.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace velmo;

// 200 << 20 is 209,715,200 bytes. The served body, the size announced in the release and the
// length check on the plain download all use this one constant, so they can't drift apart.
constexpr std::uint64_t kSize = 200ull << 20;
constexpr int kRounds = 3;
const std::string kArchivePath = "/velmo-launcher/velmo/releases/download/v2.1.5/velmo-win64.zip";
const std::string kSumsPath = "/velmo-launcher/velmo/releases/download/v2.1.5/SHA256SUMS.txt";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Linux reports ru_maxrss in KiB, so dividing by 1024 gives MiB. It is a high-water mark for the
// whole process and never falls, so only the difference between two readings tells how much a
// stretch of work raised it.
double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace

int main() {
  test::TlsServer server;
  server.on("github.com" + kArchivePath, test::Reply::generated(kSize));
  // One checksum line in the sha256sum layout: hex digest, two spaces, file name. The digest is
  // computed for the same kSize as the generated body, so the two must change together.
  server.on("github.com" + kSumsPath, test::Reply::text(test::pattern_sha256_hex(kSize) + "  velmo-win64.zip\n"));
  test::ScopedHttpSeam seam(server.seam());
  test::TempDir dir;
  const updater::UpdateInfo release{.current_version = "2.1.4",
                                    .latest_version = "2.1.5",
                                    .update_available = true,
                                    .asset_url = "https://github.com" + kArchivePath,
                                    .asset_size = kSize,
                                    .checksums_url = "https://github.com" + kSumsPath};
  const updater::ProgressSink sink = [](std::string_view, std::string, std::uint64_t, std::optional<std::uint64_t>) {};
  // Read before the first round, so that the growth printed at the end leaves out what the set-up
  // had already used.
  double rss_at_start = peak_rss_mib();

  std::vector<Clock::duration> ours, plain;
  for (int round = 0; round < kRounds; ++round) {
    // A new transport each round, made before the clock starts, so that creating it isn't timed.
    auto transport = updater::make_release_transport(15s, 300s, test::kTestReleaseHosts);
    if (!transport) return 1;
    auto start = Clock::now();
    {
      auto archive = updater::download_release_archive(*transport, release, dir.path(), sink, test::kTestReleaseHosts);
      // Stamped before the result is tested and before archive leaves its scope, so neither error
      // handling nor its destruction counts.
      ours.push_back(Clock::now() - start);
      if (!archive) {
        std::fprintf(stderr, "download_release_archive: %s\n", archive.error().text().c_str());
        return 1;
      }
    }

    auto client = make_content_client();
    if (!client) return 1;
    fs::path target = dir / fmt::format("plain-{}.bin", round);
    platform::File file;
    // create_new gives a true value on failure, hence the return without a negation.
    if (platform::File::create_new(target, file)) return 1;
    start = Clock::now();
    auto got = download_to_file(*client, "https://github.com" + kArchivePath, "velmo-win64.zip", std::move(file),
                                kSize, {});
    plain.push_back(Clock::now() - start);
    // A download can report success and still leave the wrong length, which would make the
    // baseline look too fast; that case prints "short".
    if (!got || fs::file_size(target) != kSize) {
      std::fprintf(stderr, "download_to_file: %s\n", got ? "short" : got.error().text().c_str());
      return 1;
    }
    // Removed outside the timed part, so the 200 MiB copies don't pile up over the rounds.
    fs::remove(target);
  }
  auto med = [](const std::vector<Clock::duration>& v) {
    std::vector<double> s;
    for (auto d : v) s.push_back(seconds(d));
    return bench::median(std::move(s));
  };
  double median_ours = med(ours), median_plain = med(plain);
  fmt::print("{}\n", bench::machine_load());
  double mib = static_cast<double>(kSize) / (1 << 20);
  fmt::print("download_release_archive, 200 MiB over loopback TLS, checksum list and verification: {:.2f} s, "
             "{:.0f} MiB/s (median of {})\n",
             median_ours, mib / median_ours, kRounds);
  fmt::print("download_to_file of the same body:                                             {:.2f} s, "
             "{:.0f} MiB/s\n",
             median_plain, mib / median_plain);
  // For example, 0.65 s against 0.50 s prints 1.30. The goal is only printed: a higher ratio still
  // exits with 0.
  fmt::print("ratio download_release_archive / download_to_file: {:.2f} (goal: 1.3 or less)\n", median_ours / median_plain);
  fmt::print("peak memory over the start, all rounds: {:.1f} MiB (the body is 200 MiB)\n", peak_rss_mib() - rss_at_start);
  return 0;
}
