// Reading entries of a ZIP archive (libzip), as byte sources for the verified extraction.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "main/error.hpp"
#include "main/file_helpers.hpp"

namespace velmo {

class ZipReader {
 public:
  static Result<ZipReader> open(const std::filesystem::path& archive);
  // An archive held in memory (a download that was never written to disk).
  static Result<ZipReader> open_bytes(std::string bytes);
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  std::vector<std::string> entry_names() const;
  // A reader of the named entry (exact name); the archive must outlive it.
  Result<ByteSource> entry(const std::string& name);

 private:
  ZipReader();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// libzip's text for one of its error codes.
Error zip_error_text(int code);

}  // namespace velmo
