// Files opened by the launcher where it needs more than the standard streams give: a file that
// must not exist yet (temporary files), a flush to the disk itself, a rename over a target, and
// what an entry is by itself, its links not followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace velmo::platform {

// The outcome of a file operation: 0 for success, otherwise the system's error code and text.
struct FileError {
  int code = 0;
  std::string message;
  explicit operator bool() const { return code != 0; }
};

class File {
 public:
  File();
  ~File();
  File(File&&) noexcept;
  File& operator=(File&&) noexcept;

  // Creates a new file for reading and writing; fails when anything of that name exists.
  static FileError create_new(const std::filesystem::path& path, File& out);
  static FileError open_read(const std::filesystem::path& path, File& out);
  // A file in the system's temporary folder that no name reaches, or whose name goes with its
  // last handle, so that nothing of it stays behind however the launcher ends: on Linux opened
  // with O_TMPFILE (or named ".tmp" and six random letters or digits and unlinked at once), on
  // Windows named so and opened with FILE_FLAG_DELETE_ON_CLOSE.
  static FileError create_anonymous_temp(File& out);

  bool is_open() const;
  FileError write_all(std::span<const std::byte> bytes);
  // Reads up to buffer.size() bytes; 0 at the end of the file.
  FileError read(std::span<std::byte> buffer, size_t& got);
  FileError seek_start();
  FileError size(std::uint64_t& out);
  // Reads at `offset` without regard to the current position, which it may move.
  FileError read_at(std::uint64_t offset, std::span<std::byte> buffer, size_t& got);
  // Flushes the system's buffers of this file to the disk.
  FileError flush_to_disk();
  // Gives this file the access rights of an existing file (its permission bits), so that a
  // replacement is as private as what it replaces. A missing `existing` changes nothing. On
  // Windows the replacing rename keeps the old file's security instead.
  FileError take_permissions_of(const std::filesystem::path& existing);
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A fresh name for a temporary file of ours: ".tmp" and six random letters or digits.
std::filesystem::path temp_file_name();

// Whether a rename may replace the file of a running program: on Linux the running image keeps
// the file it was started from, while Windows refuses and lets the file only be moved aside.
#ifdef _WIN32
inline constexpr bool kRenameOverRunningProgram = false;
#else
inline constexpr bool kRenameOverRunningProgram = true;
#endif

// Renames `from` over `to`, replacing an existing target. On Windows an existing target's
// security and attributes pass to the new file.
FileError rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's own entries (names added, renamed or removed) to the disk, so that a rename
// into it survives a power cut. Where the system journals names itself it does nothing.
FileError flush_folder(const std::filesystem::path& folder);

// Where a write to `path` lands: the path itself, or for a link the file it names at the end of
// its chain (which need not exist yet). None for a chain that loops or cannot be read.
std::optional<std::filesystem::path> write_destination(const std::filesystem::path& path);

// The system's codes that mean "the target is in use right now; try again shortly".
bool is_transient_lock_error(int code);

// An entry as it is by itself. A link is a symbolic link or, on Windows, a reparse point that
// stands for another name (a junction, a mount point); a folder walk never enters one.
struct EntryInfo {
  enum class Kind { missing, file, folder, link, other } kind = Kind::missing;
  std::uint64_t size = 0;  // what the entry's own attributes give, a link's its own
  // The file system the entry lies on, as the system numbers it (st_dev); none where the
  // system gives no such number cheaply (Windows).
  std::optional<std::uint64_t> device;
};

// Never follows the entry itself. A name that does not exist is `missing`, not an error.
FileError entry_info(const std::filesystem::path& path, EntryInfo& out);

// The device of what the path names, links followed; none when it cannot be read or the system
// has no such number.
std::optional<std::uint64_t> device_of(const std::filesystem::path& path);

// Removes a link as an entry of its own, so that what it names is never entered.
FileError remove_link(const std::filesystem::path& path);

}  // namespace velmo::platform
