// SHA-256 of files and byte sources under size caps, and the extraction of one verified archive
// entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "main/file_helpers.hpp"
#include "main/runtime_file_spec.hpp"
#include "platform/sha256.hpp"

namespace velmo {

// 64 hexadecimal digits in either letter case: the form of a pinned or published SHA-256.
bool is_sha256_hex(std::string_view digest);

// Reads the file from its current position.
ByteSource file_source(platform::File& file);
// Hands the source's bytes to `sink` until the source ends or more than `cap` bytes came; at
// most one byte past the cap is ever read. The count read, or the first error of either side.
Result<std::uint64_t> copy_at_most(const ByteSource& source, std::uint64_t cap,
                                   const std::function<Status(std::span<const std::byte>)>& sink);

// Writes to a file and feeds the same bytes into a SHA-256 on their way, so a file just written
// is never read back for its digest.
class HashingWriter {
 public:
  explicit HashingWriter(platform::File& file) : file_(file) {}
  Status write(std::span<const std::byte> bytes);
  std::uint64_t written() const { return written_; }
  // The digest as 64 lower-case hexadecimal digits. Once only.
  Result<std::string> finish();

 private:
  platform::File& file_;
  platform::Sha256 hasher_;
  std::uint64_t written_ = 0;
};

struct HashedCopy {
  std::uint64_t bytes = 0;  // cap + 1 when the source held more than the cap
  std::string sha256;
};
// copy_at_most into `file` through a HashingWriter.
Result<HashedCopy> copy_hashing(const ByteSource& source, platform::File& file, std::uint64_t cap);

// A downloaded file, rewound to its start, with the digest of its bytes when it was taken as
// they arrived (a file from elsewhere comes without one and is hashed by reading it).
struct HashedFile {
  HashedFile(platform::File f, std::optional<std::string> digest = std::nullopt)
      : file(std::move(f)), sha256(std::move(digest)) {}
  platform::File file;
  std::optional<std::string> sha256;
};

// The file's digest, or nothing when `cancel` was set (tested before each 4 MiB block).
// `on_block`, when given, hears the size of every block read, for progress.
Result<std::optional<std::string>> sha256_file_cancellable(
    const std::filesystem::path& path, const std::atomic<bool>& cancel,
    const std::function<void(std::uint64_t)>& on_block = {});
// The digest of at most `limit` bytes from the source's current position; more is an error
// "File exceeds the download limit".
Result<std::string> sha256_limited(const ByteSource& source, std::uint64_t limit);
Result<std::string> sha256_file_limited(platform::File file, std::uint64_t limit);
Result<std::string> sha256_open_file_limited(platform::File& file, std::uint64_t limit);
Result<std::string> sha256_zip_entry_limited(const ByteSource& source, std::uint64_t limit);

// Both digests of the same length and equal ignoring ASCII case, else
// "SHA-256 mismatch for {name}. Expected {pinned}, received {computed}".
Status check_sha256_hex(std::string_view computed, std::string_view pinned, std::string_view name);

inline constexpr std::uint64_t kDefaultEntryCap = 192ull * 1024 * 1024;

// Copies one archive entry into a temporary file in `folder`, checking its size cap, its exact
// size and its pinned digest. The returned file is flushed to the disk, ready to be renamed.
Result<TempFile> extract_verified_entry(const ByteSource& entry, const std::filesystem::path& folder,
                                        const RuntimeFileSpec& rule);
// The checks of extract_verified_entry over a file already written into `temp` as `copy`.
Result<TempFile> accept_verified_file(TempFile temp, const HashedCopy& copy, const RuntimeFileSpec& rule);
// The same for an archive the player imported from disk.
Result<TempFile> extract_verified_imported_entry(const ByteSource& entry,
                                                 const std::filesystem::path& folder,
                                                 const RuntimeFileSpec& rule);

}  // namespace velmo
