// File routines every subsystem shares: atomic replacement, temporary files and whole-file reads.
// They keep no state and take no locks. The digests are in main/file_digest.hpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"
#include "platform/file.hpp"

namespace velmo {

// The seam through which the replacement renames and waits, so that tests can make the target
// "locked" for a while without sleeping real seconds.
struct ReplaceOps {
  std::function<platform::FileError(const std::filesystem::path&, const std::filesystem::path&)>
      rename = platform::rename_replace;
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: the real sleep
};

// Replaces the whole file: the target is always either the complete old file or the new one.
Status write_file_atomically(const std::filesystem::path& target, std::span<const std::byte> bytes,
                             const ReplaceOps& ops = {});
Status write_file_atomically(const std::filesystem::path& target, std::string_view text,
                             const ReplaceOps& ops = {});

// The name of a temporary file of ours: ".tmp" and six letters or digits, nothing more.
bool is_temp_file_name(std::string_view name);

// A crash between creating a temporary file (or folder) and moving it into place leaves it
// behind. At start the launcher removes such files and folders of its own from the folders it
// writes, once they are older than this: a younger one may be another launcher's save in progress.
inline constexpr std::chrono::minutes kStaleTempAge{1};
// In the folder itself.
void remove_stale_temp_files(const std::filesystem::path& folder,
                             std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());
// In the folder and every folder below it, links never entered.
void remove_stale_temp_files_below(const std::filesystem::path& folder,
                                   std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// A new file named ".tmp" and six random letters or digits, deleted unless kept.
class TempFile {
 public:
  static Result<TempFile> create_in(const std::filesystem::path& folder);
  TempFile(TempFile&& o) noexcept
      : path_(std::move(o.path_)), file_(std::move(o.file_)), kept_(o.kept_) {
    o.kept_ = true;
  }
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  platform::File& file() { return file_; }
  // Moves the file into place; afterwards it is no longer deleted.
  platform::FileError persist(const std::filesystem::path& target);
  // Keeps the file where it is.
  void keep() { kept_ = true; }

 private:
  TempFile() = default;
  std::filesystem::path path_;
  platform::File file_;
  bool kept_ = false;
};

// A new folder in `folder` named `prefix` and six random letters or digits (never one that was
// there before), or the system's error.
Result<std::filesystem::path> create_new_folder(const std::filesystem::path& folder,
                                                std::string_view prefix);

// A new folder named ".tmp" and six random letters or digits, removed with all it holds unless
// kept.
class TempFolder {
 public:
  static Result<TempFolder> create_in(const std::filesystem::path& folder);
  TempFolder(TempFolder&& o) noexcept : path_(std::move(o.path_)), kept_(o.kept_) { o.kept_ = true; }
  TempFolder& operator=(TempFolder&&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  TempFolder() = default;
  std::filesystem::path path_;
  bool kept_ = false;
};

// A source of bytes: returns the count read (0 at the end) or an error.
using ByteSource = std::function<Result<size_t>(std::span<std::byte>)>;

// Appends each byte as two lower-case hexadecimal digits.
void push_hex_lower(std::span<const std::byte> bytes, std::string& out);
void push_hex_lower(std::span<const unsigned char> bytes, std::string& out);

// True only for the single component "velmo.exe", in exactly those letters.
bool is_velmo_exe(const std::filesystem::path& path);
// Stable sort, paths with more components first.
void sort_paths_deepest_first(std::vector<std::filesystem::path>& paths);

// The bytes of a file whole, or the system's error.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace velmo
