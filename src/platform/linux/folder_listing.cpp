/*
 * Lists one folder and answers questions about its entries through a single open directory handle.
 * open() must succeed first; until then list() is empty and entry_info reports EBADF. Lookups go
 * by name relative to that handle, so they stay with the same folder even if its path is renamed
 * meanwhile.
 */
#include "platform/folder_listing.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/stat_info.hpp"

namespace velmo::platform {

struct OpenFolder::Impl {
  DIR* dir = nullptr;
  ~Impl() {
    if (dir) ::closedir(dir);
  }
};

OpenFolder::OpenFolder() : impl_(std::make_unique<Impl>()) {}
OpenFolder::~OpenFolder() = default;

bool OpenFolder::open(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
  impl_->dir = ::fdopendir(fd);
  if (!impl_->dir) {
    ::close(fd);
    return false;
  }
  return true;
}

std::vector<ListedEntry> OpenFolder::list() {
  std::vector<ListedEntry> out;
  if (!impl_->dir) return out;
  using Kind = EntryInfo::Kind;
  while (const dirent* e = ::readdir(impl_->dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    Kind kind = e->d_type == DT_DIR   ? Kind::folder
                : e->d_type == DT_REG ? Kind::file
                : e->d_type == DT_LNK ? Kind::link
                                      : Kind::other;
    // Some file systems leave the type out of the directory entry, so it takes a stat.
    if (e->d_type == DT_UNKNOWN) {
      EntryInfo info;
      kind = entry_info(e->d_name, info) ? Kind::missing : info.kind;
    }
    out.push_back({e->d_name, kind});
  }
  return out;
}

bool OpenFolder::holds_regular_file(const std::filesystem::path& name) const {
  if (!impl_->dir) return false;
  // Flags 0 follow links: a link to a regular file counts here, while entry_info describes the
  // link itself.
  struct stat st {};
  return ::fstatat(::dirfd(impl_->dir), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

FileError OpenFolder::entry_info(const std::filesystem::path& name, EntryInfo& out) const {
  out = {};
  if (!impl_->dir) return {EBADF, std::strerror(EBADF)};
  struct stat st {};
  if (::fstatat(::dirfd(impl_->dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    int code = errno;
    return {code, std::strerror(code)};
  }
  out = entry_info_of(st);
  return {};
}

}  // namespace velmo::platform
