#include "platform/file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/stat_info.hpp"

namespace velmo::platform {

struct File::Impl {
  int fd = -1;
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {
FileError from_errno(int err) { return FileError{err, std::strerror(err)}; }
}  // namespace

File::File() = default;
File::~File() = default;
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;

FileError File::create_new(const std::filesystem::path& path, File& out) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return from_errno(errno);
  out.impl_ = std::make_unique<Impl>();
  out.impl_->fd = fd;
  return {};
}

FileError File::open_read(const std::filesystem::path& path, File& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return from_errno(errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return from_errno(EISDIR);
  }
  out.impl_ = std::make_unique<Impl>();
  out.impl_->fd = fd;
  return {};
}

namespace {
std::string random_name() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string name = ".tmp";
  for (int i = 0; i < 6; ++i) name += kChars[rng() % (sizeof(kChars) - 1)];
  return name;
}
}  // namespace

std::filesystem::path temp_file_name() { return random_name(); }

FileError File::create_anonymous_temp(File& out) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) return from_errno(ec.value());
  int fd = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // File systems without O_TMPFILE: a fresh name, gone from the folder before it is used.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return from_errno(errno);
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
      std::filesystem::path path = folder / random_name();
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) return from_errno(errno);
      if (fd >= 0) ::unlink(path.c_str());
    }
    if (fd < 0) return from_errno(EEXIST);
  }
  out.impl_ = std::make_unique<Impl>();
  out.impl_->fd = fd;
  return {};
}

bool File::is_open() const { return impl_ && impl_->fd >= 0; }

FileError File::write_all(std::span<const std::byte> bytes) {
  if (!is_open()) return from_errno(EBADF);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(impl_->fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

FileError File::read(std::span<std::byte> buffer, size_t& got) {
  got = 0;
  if (!is_open()) return from_errno(EBADF);
  for (;;) {
    ssize_t n = ::read(impl_->fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno);
    }
    got = static_cast<size_t>(n);
    return {};
  }
}

FileError File::seek_start() {
  if (!is_open()) return from_errno(EBADF);
  if (::lseek(impl_->fd, 0, SEEK_SET) < 0) return from_errno(errno);
  return {};
}

FileError File::size(std::uint64_t& out) {
  out = 0;
  if (!is_open()) return from_errno(EBADF);
  struct stat st {};
  if (::fstat(impl_->fd, &st) != 0) return from_errno(errno);
  out = static_cast<std::uint64_t>(st.st_size);
  return {};
}

FileError File::read_at(std::uint64_t offset, std::span<std::byte> buffer, size_t& got) {
  got = 0;
  if (!is_open()) return from_errno(EBADF);
  for (;;) {
    ssize_t n = ::pread(impl_->fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno);
    }
    got = static_cast<size_t>(n);
    return {};
  }
}

FileError File::flush_to_disk() {
  if (!is_open()) return from_errno(EBADF);
  if (::fsync(impl_->fd) != 0) return from_errno(errno);
  return {};
}

FileError File::take_permissions_of(const std::filesystem::path& existing) {
  if (!is_open()) return from_errno(EBADF);
  struct stat st {};
  if (::stat(existing.c_str(), &st) != 0) return errno == ENOENT ? FileError{} : from_errno(errno);
  if (::fchmod(impl_->fd, st.st_mode & 07777) != 0) return from_errno(errno);
  return {};
}

void File::close() { impl_.reset(); }

FileError rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return from_errno(errno);
  return {};
}

FileError flush_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return from_errno(errno);
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems keep no folder buffers to flush and say so.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) return from_errno(err);
  return {};
}

std::optional<std::filesystem::path> write_destination(const std::filesystem::path& path) {
  std::filesystem::path p = path;
  // The system's own limit of links in one resolution.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) return p;
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) return p;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(n));
    std::filesystem::path next(target);
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return std::nullopt;
}

// Linux renames over a file that is open elsewhere; only a busy target refuses for a moment.
bool is_transient_lock_error(int code) { return code == EBUSY || code == ETXTBSY; }

FileError entry_info(const std::filesystem::path& path, EntryInfo& out) {
  out = {};
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return from_errno(errno);
  }
  out = entry_info_of(st);
  return {};
}

std::optional<std::uint64_t> device_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_dev);
}

FileError remove_link(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return from_errno(errno);
  return {};
}

}  // namespace velmo::platform
