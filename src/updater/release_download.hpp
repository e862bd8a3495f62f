// The release archive of a found release, fetched from the code-hosting service or its mirror
// and proven against the release's SHA256SUMS.txt (taken from the service only) while it is
// written, so that nothing unverified is ever handed on.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main/error.hpp"
#include "main/file_helpers.hpp"
#include "main/http.hpp"
#include "main/release_hosts.hpp"
#include "platform/file.hpp"
#include "updater/install_progress.hpp"
#include "updater/release_check.hpp"
#include "updater/updater_commands.hpp"

namespace velmo::updater {

inline constexpr std::uint64_t kArchiveSizeLimit = 268'435'456;  // 256 MiB
inline constexpr std::uint64_t kChecksumsLimit = 1'048'576;
inline constexpr std::size_t kArchivePiece = 65'536;
inline constexpr std::chrono::milliseconds kArchiveProgressEvery{100};
// The service's archive must keep up 100 KB/s (2,048,000 bytes in each 20 s), else the mirror
// is tried.
inline constexpr SpeedFloor kGitHubFloor{.min_bytes = 2'048'000, .window = std::chrono::seconds(20)};

// The verified archive, open and at its start. Dropping it deletes it.
class DownloadedArchive {
 public:
  explicit DownloadedArchive(TempFile named) : named_(std::move(named)) {}
  explicit DownloadedArchive(platform::File anonymous) : anonymous_(std::move(anonymous)) {}
  DownloadedArchive(DownloadedArchive&&) noexcept = default;
  DownloadedArchive& operator=(DownloadedArchive&&) = delete;

  platform::File& file() { return named_ ? named_->file() : anonymous_; }
  // Where it lies in the folder it was asked for, to be opened once more by name; empty for the
  // anonymous file of the system's temporary folder, which no name reaches.
  const std::filesystem::path& path() const;

 private:
  std::optional<TempFile> named_;
  platform::File anonymous_;
};

// What tests put in place of the clock and of the writes to the temporary file (a full disk).
struct ArchiveDownloadSeams {
  SteadyNow now;  // empty: the steady clock
  std::function<platform::FileError(platform::File&, std::span<const std::byte>)> write;  // empty: the file's own
};

// The lower-case digest of the first SHA256SUMS.txt line for velmo-win64.zip (by itself or
// behind folders, in any letter case) whose digest is 64 hexadecimal digits; none without one.
std::optional<std::string> archive_digest_in_sums(std::string_view sums);

// The archive of `release` into a temporary file in `folder` (none: the anonymous temporary
// file), reported through `sink`. Tries the service with its speed floor, then the mirror, then
// the service without a floor when it was too slow; a failure on this machine stops at once.
Result<DownloadedArchive> download_release_archive(const ReleaseTransport& transport,
                                                   const UpdateInfo& release,
                                                   const std::optional<std::filesystem::path>& folder,
                                                   const ProgressSink& sink,
                                                   const ReleaseHosts& hosts = kReleaseHosts,
                                                   const ArchiveDownloadSeams& seams = {});

}  // namespace velmo::updater
