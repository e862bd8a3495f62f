#include "platform/file.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/windows/text.hpp"

namespace velmo::platform {
namespace {

FileError last_error() {
  DWORD code = GetLastError();
  return FileError{static_cast<int>(code), win::error_text(code)};
}

FileError not_open() { return FileError{ERROR_INVALID_HANDLE, win::error_text(ERROR_INVALID_HANDLE)}; }

// Others may read, write and delete: a temporary file is renamed into place or deleted while
// it is still open, and a file being read must not block an update of it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

struct File::Impl {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Impl() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

File::File() = default;
File::~File() = default;
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;

namespace {
HANDLE open_handle(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}
}  // namespace

FileError File::create_new(const std::filesystem::path& path, File& out) {
  HANDLE h = open_handle(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  out.impl_ = std::make_unique<Impl>();
  out.impl_->h = h;
  return {};
}

// A folder cannot be opened this way: the system refuses it with access denied.
FileError File::open_read(const std::filesystem::path& path, File& out) {
  HANDLE h = open_handle(path, GENERIC_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  out.impl_ = std::make_unique<Impl>();
  out.impl_->h = h;
  return {};
}

bool File::is_open() const { return impl_ && impl_->h != INVALID_HANDLE_VALUE; }

FileError File::write_all(std::span<const std::byte> bytes) {
  if (!is_open()) return not_open();
  while (!bytes.empty()) {
    DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(impl_->h, bytes.data(), n, &wrote, nullptr)) return last_error();
    bytes = bytes.subspan(wrote);
  }
  return {};
}

FileError File::read(std::span<std::byte> buffer, size_t& got) {
  got = 0;
  if (!is_open()) return not_open();
  DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size(), 1u << 30));
  DWORD n = 0;
  if (!ReadFile(impl_->h, buffer.data(), want, &n, nullptr)) return last_error();
  got = n;
  return {};
}

FileError File::seek_start() {
  if (!is_open()) return not_open();
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(impl_->h, zero, nullptr, FILE_BEGIN)) return last_error();
  return {};
}

FileError File::flush_to_disk() {
  if (!is_open()) return not_open();
  if (!FlushFileBuffers(impl_->h)) return last_error();
  return {};
}

void File::close() { impl_.reset(); }

FileError rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return last_error();
  return {};
}

// Access denied, sharing violation, lock violation: an editor or a virus scan holds the target.
bool is_transient_lock_error(int code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
         code == ERROR_LOCK_VIOLATION;
}

namespace {

// Only the directory listing gives a reparse point's tag without opening what it names. A tag
// the system leaves at 0 (Wine does so for the links of the file system below it) says nothing
// of what the point is, so it is taken for a link: entering it would be the unsafe guess.
bool stands_for_another_name(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(path.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return true;
  FindClose(h);
  DWORD tag = found.dwReserved0;
  return tag == 0 || IsReparseTagNameSurrogate(tag);
}

}  // namespace

FileError entry_info(const std::filesystem::path& path, EntryInfo& out) {
  out = {};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return FileError{static_cast<int>(code), win::error_text(code)};
  }
  using Kind = EntryInfo::Kind;
  out.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && stands_for_another_name(path)) {
    out.kind = Kind::link;
  } else {
    out.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::folder : Kind::file;
  }
  return {};
}

// The volume serial number would need the file opened; nothing here compares devices on
// Windows, where drive letters are the roots.
std::optional<std::uint64_t> device_of(const std::filesystem::path&) { return std::nullopt; }

// A link to a folder goes with RemoveDirectoryW, which takes the link and leaves its target;
// a link to a file goes with DeleteFileW.
FileError remove_link(const std::filesystem::path& path) {
  if (RemoveDirectoryW(path.c_str()) || DeleteFileW(path.c_str())) return {};
  return last_error();
}

}  // namespace velmo::platform
