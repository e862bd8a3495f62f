// Peak memory of writing an update's files from a release of 1 GiB unpacked (eight members of
// 128 MiB, the largest a release may hold), against the size of its largest member and against
// a floor: a child that only opens the same archive and lists it. Each run is a child process of
// its own, floor and install in turns, and its peak is read from the system's accounting. The
// goal: the install stays within 16 MiB of the floor, whatever the release's size, where reading
// members whole took more than the whole release.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "main/zip_reader.hpp"
#include "spread.hpp"
#include "support/temp_dir.hpp"
#include "updater/apply_update.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velmo;

constexpr std::uint64_t kMember = updater::kReleaseMemberLimit;
constexpr int kMembers = 8;
constexpr int kRounds = 3;

// Written by libzip straight from one buffer shared by every member.
bool write_release(const fs::path& archive) {
  static const std::string zeros(kMember, '\0');
  int err = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  for (int i = 0; i < kMembers; ++i) {
    zip_source_t* s = zip_source_buffer(z, zeros.data(), zeros.size(), 0);
    std::string name = i == 0 ? "velmo.exe" : fmt::format("scripts/part{}.bin", i);
    if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) return false;
  }
  return zip_close(z) == 0;
}

// The peak resident size of a child running `work`, in MiB; negative when it failed.
template <class F>
double child_peak_mib(F&& work) {
  pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

platform::File open(const fs::path& p) {
  platform::File f;
  (void)platform::File::open_read(p, f);
  return f;
}

}  // namespace

int main() {
  test::TempDir dir;
  const fs::path archive = dir / "velmo-win64.zip";
  if (child_peak_mib([&] { return write_release(archive); }) < 0) {
    std::fprintf(stderr, "could not write the release archive\n");
    return 1;
  }
  std::vector<double> floor, ours;
  for (int round = 0; round < kRounds; ++round) {
    floor.push_back(child_peak_mib([&] {
      auto zip = ZipReader::open_file(open(archive));
      return zip && zip->entries().size() == kMembers;
    }));
    fs::path install = dir / fmt::format("install-{}", round);
    ours.push_back(child_peak_mib([&] {
      auto installed = updater::install_release_files(open(archive), install);
      if (!installed) std::fprintf(stderr, "%s\n", installed.error().text().c_str());
      return static_cast<bool>(installed);
    }));
    std::error_code ec;
    fs::remove_all(install, ec);
    if (floor.back() < 0 || ours.back() < 0) return 1;
  }
  auto f = bench::spread(floor);
  auto o = bench::spread(ours);
  fmt::print("update from a release of {} MiB unpacked, largest member {} MiB ({} runs each, in turns)\n",
             kMembers * (kMember >> 20), kMember >> 20, kRounds);
  fmt::print("  goal: peak within 16 MiB of the floor\n");
  fmt::print("  floor (open and list):  median {:.1f} MiB (min {:.1f}, max {:.1f})\n", f.median, f.min, f.max);
  fmt::print("  install_release_files:  median {:.1f} MiB (min {:.1f}, max {:.1f}), {:.1f} MiB above the floor\n",
             o.median, o.min, o.max, o.median - f.median);
  return 0;
}
