// Installing an archive row of 512 MiB from the loopback TLS server (download, digest check,
// extraction with its own check, placement), against curl, sha256sum and unzip doing the same
// work on the same archive in the same run. VELMO_BENCH_MIB sets another size.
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
  const std::uint64_t mib = mib_env ? std::strtoull(mib_env, nullptr, 10) : 512;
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

  auto t0 = Clock::now();
  auto installed = runtimes::install_runtime_packages(rig.app, rig.core, std::string("big"), rig.env());
  auto ours = Clock::now() - t0;
  if (!installed) {
    std::fprintf(stderr, "the install failed: %s\n", installed.error().text().c_str());
    return 1;
  }

  const fs::path fetched = rig.dir.path() / "curl.zip", unpacked = rig.dir.path() / "unzip";
  auto t1 = Clock::now();
  bool tools = run({"curl", "--silent", "--fail", "--http1.1", "--cacert", rig.server.ca_file().string(),
                    "--connect-to", fmt::format("{}:443:127.0.0.1:{}", test::kRuntimeHost, rig.server.port()),
                    "-o", fetched.string(), fmt::format("https://{}/big.zip", test::kRuntimeHost)}) &&
               run({"sha256sum", fetched.string()}) &&
               run({"unzip", "-q", "-o", fetched.string(), "-d", unpacked.string()}) &&
               run({"sha256sum", (unpacked / "bin/big.dll").string()});
  auto theirs = Clock::now() - t1;
  if (!tools) {
    std::fprintf(stderr, "curl, sha256sum or unzip failed\n");
    return 1;
  }
  fmt::print("install of a {} MiB archive row: {:.2f} s\n", mib, seconds(ours));
  fmt::print("curl + sha256sum + unzip + sha256sum of the same archive: {:.2f} s\n", seconds(theirs));
  fmt::print("ratio install / tools: {:.2f}\n", seconds(ours) / seconds(theirs));
  return 0;
}
