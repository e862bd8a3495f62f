// The mod commands on large files, each side in alternation with its baseline. mods_status over
// a record of 15 mods holding 1 GiB against openssl dgst -sha256 of the same files, one file per
// process (goal: within 25 % of it: the status reads every byte once). install_mod of a 150 MiB
// archive from the loopback TLS server against download_to_file of the same bytes alone (goal:
// at most 1.5 times: the download and each extracted file are hashed as they are written, so
// every byte is read once, by the extraction).
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "main/http.hpp"
#include "mods/install.hpp"
#include "mods/mod_commands.hpp"
#include "mods/record.hpp"
#include "support/digest.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_server.hpp"
#include "support/zip_builder.hpp"

#include "spread.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace velmo;

constexpr int kRounds = 3;
constexpr int kMods = 15;
constexpr std::uint64_t kRecorded = 1ull << 30;
constexpr std::uint64_t kArchive = 150ull << 20;
const std::string kHost = "mods.velmo.test";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string hex(const std::string& bytes) { return test::sha256_hex(bytes); }

std::string random_bytes(std::uint64_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::string out(n, '\0');
  for (std::uint64_t i = 0; i + 8 <= n; i += 8) {
    std::uint64_t v = rng();
    std::memcpy(out.data() + i, &v, 8);
  }
  return out;
}

// openssl uses the processor's SHA instructions, as the launcher does (Debian's sha256sum does
// not); one process per file, one after the other, as the status reads them.
bool run_openssl(const std::vector<fs::path>& files, Clock::duration& took) {
  auto start = Clock::now();
  for (const auto& f : files) {
    std::vector<std::string> args{"openssl", "dgst", "-sha256", f.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  }
  took = Clock::now() - start;
  return true;
}

}  // namespace

int main() {
  test::TempDir dir;
  fs::path exe = dir.write("core/taverin.exe", "core");
  fs::path mods_folder = dir / "core/mods";
  fs::create_directories(mods_folder);

  // 15 recorded mods, one file each, 1 GiB in all.
  std::vector<mods::Mod> catalogue_mods;
  mods::Manifest record;
  std::vector<fs::path> files;
  std::string block = random_bytes(kRecorded / kMods, 1);
  for (int i = 0; i < kMods; ++i) {
    std::string name = fmt::format("mod{}.dll", i);
    block[0] = static_cast<char>(i);
    std::ofstream(mods_folder / name, std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
    files.push_back(mods_folder / name);
    catalogue_mods.push_back(mods::Mod{.id = fmt::format("m{}", i), .name = name, .version = "v1",
                                       .assets = {mods::Asset{name, "https://" + kHost + "/" + name, block.size(), hex(block)}}});
    record.mods[catalogue_mods.back().id] = mods::Installed{"v1", {{name, hex(block)}}, {}};
  }
  block.clear();
  if (!mods::write_mods_manifest(mods_folder, record)) return 1;

  // The archive: one incompressible file, about 150 MiB once deflated.
  std::string archive = test::ZipBuilder().file("big.dll", random_bytes(kArchive, 2)).bytes();
  test::TlsServer server({kHost});
  server.on("/big.zip", test::Reply::text(archive));
  test::ScopedHttpSeam seam(server.seam());
  catalogue_mods.push_back(mods::Mod{.id = "big", .name = "Big", .version = "v1",
                                     .assets = {mods::Asset{"big.zip", "https://" + kHost + "/big.zip", archive.size(), hex(archive)}}});
  auto catalogue = mods::ModCatalogue::of(catalogue_mods);
  mods::ModJobContext context{.catalogue = &catalogue};

  std::vector<Clock::duration> status_times, sum_times, install_times, files_times, download_times;
  Launcher state = Launcher::create(dir.path());
  App app;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    auto report = mods::mods_status(exe, context);
    status_times.push_back(Clock::now() - start);
    if (!report || (*report)["mods"][0]["state"] != "installed") {
      std::fprintf(stderr, "mods_status: %s\n", report ? report->dump().substr(0, 200).c_str() : report.error().text().c_str());
      return 1;
    }
    Clock::duration took{};
    if (!run_openssl(files, took)) return 1;
    sum_times.push_back(took);

    start = Clock::now();
    auto installed = mods::install_mod(app, state, exe, "big", context);
    install_times.push_back(Clock::now() - start);
    if (!installed) {
      std::fprintf(stderr, "install_mod: %s\n", installed.error().text().c_str());
      return 1;
    }
    if (!mods::remove_mod(state, exe, "big", context)) return 1;

    // The files' own part: download, checks, extraction and record, without the status report
    // of every recorded mod that the command answers with.
    {
      auto files_client = make_content_client();
      if (!files_client) return 1;
      const mods::Mod& big = catalogue_mods.back();
      start = Clock::now();
      auto written = mods::install_mod_files(big, mods_folder, [&](const mods::Asset& a) {
        return mods::download_mod_asset(*files_client, a, {});
      });
      files_times.push_back(Clock::now() - start);
      if (!written) {
        std::fprintf(stderr, "install_mod_files: %s\n", written.error().text().c_str());
        return 1;
      }
      if (!mods::remove_mod(state, exe, "big", context)) return 1;
    }

    auto client = make_content_client();
    platform::File file;
    if (platform::File::create_anonymous_temp(file) || !client) return 1;
    start = Clock::now();
    auto got = download_to_file(*client, "https://" + kHost + "/big.zip", "big.zip", std::move(file), 1ull << 30, {});
    download_times.push_back(Clock::now() - start);
    if (!got) return 1;
  }
  auto med = [](const std::vector<Clock::duration>& v) {
    std::vector<double> s;
    for (auto d : v) s.push_back(seconds(d));
    return velmo::bench::median(std::move(s));
  };
  fmt::print("{}\n", velmo::bench::machine_load());
  fmt::print("mods_status, 15 recorded mods holding 1 GiB: {:.2f} s (median of {})\n", med(status_times), kRounds);
  fmt::print("openssl dgst -sha256 of the same files:      {:.2f} s\n", med(sum_times));
  fmt::print("ratio mods_status / openssl: {:.2f} (goal: 1.25 or less)\n", med(status_times) / med(sum_times));
  fmt::print("install_mod, {:.0f} MiB archive over loopback TLS: {:.2f} s (median of {})\n",
             static_cast<double>(archive.size()) / (1 << 20), med(install_times), kRounds);
  fmt::print("download_to_file of the same bytes alone:     {:.2f} s\n", med(download_times));
  fmt::print("ratio install_mod / download_to_file: {:.2f} (goal: 1.5 or less)\n", med(install_times) / med(download_times));
  fmt::print("install_mod_files alone (no status report of the 15 other mods): {:.2f} s, ratio {:.2f}\n",
             med(files_times), med(files_times) / med(download_times));
  velmo::bench::print_row("install_mod / download of the same archive", med(install_times) / med(download_times), 1.5);
  return 0;
}
