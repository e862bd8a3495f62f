// Reading entries of a ZIP archive (libzip), as byte sources for the verified extraction.
#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"
#include "main/file_helpers.hpp"
#include "platform/file.hpp"

namespace velmo {

class ZipReader {
 public:
  static Result<ZipReader> open(const std::filesystem::path& archive);
  // An archive held in memory (a download that was never written to disk).
  static Result<ZipReader> open_bytes(std::string bytes);
  // An archive in an open file, taken over (a download kept in an anonymous temporary file).
  static Result<ZipReader> open_file(platform::File file);
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  std::vector<std::string> entry_names() const;

  struct EntryInfo {
    std::string name;  // as stored
    // False when the entry's attributes mark a symbolic link, a folder, a device or any other
    // kind than a plain file; attributes that say nothing of the kind count as a plain file.
    bool plain_file = true;
    // The uncompressed size the archive declares; none when it declares none. A reader still
    // counts what it reads: the declaration may lie.
    std::optional<std::uint64_t> size;
  };
  // Every entry in archive order.
  std::vector<EntryInfo> entries() const;
  // A reader of the entry at `index` of entries().
  Result<ByteSource> entry_at(std::size_t index);
  // A reader of the named entry (exact name); the archive must outlive it.
  Result<ByteSource> entry(const std::string& name);

 private:
  ZipReader();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A path as libzip's zip_open takes it: UTF-8 on Windows (which libzip widens itself), the
// path's own bytes elsewhere.
std::string zip_open_path(const std::filesystem::path& path);

// libzip's text for one of its error codes.
Error zip_error_text(int code);

}  // namespace velmo
