// Writing ZIP archives (libzip): a new one, or entries added to one that exists.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "main/error.hpp"

namespace velmo {

class ZipWriter {
 public:
  // A new archive at the path, replacing any file there.
  static Result<ZipWriter> create(const std::filesystem::path& archive);
  // An existing archive, to add entries to.
  static Result<ZipWriter> append_to(const std::filesystem::path& archive);
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();  // without finish() the file is left as it was

  // One regular file entry, deflated at the default level, mode 0644, dated 1980-01-01 00:00
  // (the format's earliest date), so that the same content makes the same entry.
  Status add(const std::string& name, std::string bytes);
  // Writes the archive (its central directory last).
  Status finish();

 private:
  ZipWriter();
  static Result<ZipWriter> open(const std::filesystem::path& archive, int flags);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo
