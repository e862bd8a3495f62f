// Installing an archive row of 160 MiB from the loopback TLS server (download, digest check,
// extraction with its own check, placement), within the archive cap of 512 MiB and the file cap
// of 192 MiB, against curl alone fetching the same archive (goal: at most 1.5 times, as for a mod:
// both digests are taken as the bytes are written), and against curl, openssl dgst -sha256 and
// unzip doing the whole work, in alternation. VELMO_BENCH_MIB sets another size.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../tests/runtimes/runtime_rig.hpp"
#include "runtimes/runtime_install.hpp"

#include "spread.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool run(std::vector<std::string> args, const fs::path& out = "/dev/null") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  using namespace velmo;
  const char* mib_env = std::getenv("VELMO_BENCH_MIB");
  const std::uint64_t mib = mib_env ? std::strtoull(mib_env, nullptr, 10) : 160;
  test::RuntimeRig rig;

  // Incompressible content, stored: the archive is as large as the file it carries.
  std::string content(mib << 20, '\0');
  std::mt19937_64 random(7);
  for (size_t i = 0; i + 8 <= content.size(); i += 8) {
    std::uint64_t v = random();
    std::memcpy(content.data() + i, &v, 8);
  }
  std::string archive = test::zip_bytes({{"bin/big.dll", content}});
  const std::string archive_digest = test::sha256_hex(archive);
  rig.table.archive_row("big", "big", {{.name = "big.dll", .content = content, .path = "bin/big.dll"}}, archive_digest);
  content.clear();
  content.shrink_to_fit();
  const fs::path archive_file = rig.dir.path() / "served.zip";
  std::ofstream(archive_file, std::ios::binary) << archive;
  rig.serve_archive("big", std::move(archive));

  const fs::path fetched = rig.dir.path() / "curl.zip", unpacked = rig.dir.path() / "unzip";
  const std::vector<std::string> curl = {
      "curl", "--silent", "--fail", "--http1.1", "--cacert", rig.server.ca_file().string(), "--connect-to",
      fmt::format("{}:443:127.0.0.1:{}", test::kRuntimeHost, rig.server.port()), "-o", fetched.string(),
      fmt::format("https://{}/big.zip", test::kRuntimeHost)};
  auto timed = [](auto&& work) {
    auto t0 = Clock::now();
    return work() ? seconds(Clock::now() - t0) : -1.0;
  };
  std::string failure;
  auto medians = bench::alternate(3, {
      [&] {
        std::error_code ec;
        fs::remove_all(rig.core / "big", ec);  // installed again each round
        return timed([&] {
          auto installed = runtimes::install_runtime_packages(rig.app, rig.core, std::string("big"), rig.env());
          if (!installed) failure = "the install failed: " + installed.error().text();
          return bool(installed);
        });
      },
      [&] {
        return timed([&] {
          if (!run(curl)) failure = "curl failed";
          return failure.empty();
        });
      },
      [&] {
        return timed([&] {
          bool ok = run(curl) && run({"openssl", "dgst", "-sha256", fetched.string()}) &&
                    run({"unzip", "-q", "-o", fetched.string(), "-d", unpacked.string()}) &&
                    run({"openssl", "dgst", "-sha256", (unpacked / "bin/big.dll").string()});
          if (!ok) failure = "curl, openssl or unzip failed";
          return ok;
        });
      }});
  if (medians.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  const double ours = medians[0], download = medians[1], tools = medians[2];
  fmt::print("{}\n", bench::machine_load());
  fmt::print("install of a {} MiB archive row: {:.2f} s (median of 3)\n", mib, ours);
  fmt::print("curl of the same archive: {:.2f} s\n", download);
  fmt::print("curl + openssl dgst + unzip + openssl dgst of the same archive: {:.2f} s\n", tools);
  fmt::print("ratio install / curl: {:.2f} (goal: 1.5 or less)\n", ours / download);
  fmt::print("ratio install / tools: {:.2f}\n", ours / tools);
  return 0;
}
