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

namespace velmo {

// 64 hexadecimal digits in either letter case: the form of a pinned or published SHA-256.
bool is_sha256_hex(std::string_view digest);

// Reads the file from its current position.
ByteSource file_source(platform::File& file);
// Hands the source's bytes to `sink` until the source ends or more than `cap` bytes came; at
// most one byte past the cap is ever read. The count read, or the first error of either side.
Result<std::uint64_t> copy_at_most(const ByteSource& source, std::uint64_t cap,
                                   const std::function<Status(std::span<const std::byte>)>& sink);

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
// The same for an archive the player imported from disk.
Result<TempFile> extract_verified_imported_entry(const ByteSource& entry,
                                                 const std::filesystem::path& folder,
                                                 const RuntimeFileSpec& rule);

}  // namespace velmo
