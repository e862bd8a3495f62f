#include "platform/file.hpp"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <random>
#include <string>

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

// READ_CONTROL and WRITE_DAC let the new file take the old one's access list.
constexpr DWORD kTempAccess = GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC;
}  // namespace

FileError File::create_new(const std::filesystem::path& path, File& out) {
  HANDLE h = open_handle(path, kTempAccess, CREATE_NEW);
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

namespace {
std::wstring random_name() {
  static constexpr wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::wstring name = L".tmp";
  for (int i = 0; i < 6; ++i) name += kChars[rng() % (sizeof(kChars) / sizeof(wchar_t) - 1)];
  return name;
}
}  // namespace

std::filesystem::path temp_file_name() { return std::filesystem::path(random_name()); }

// Others may only read it and delete it; its name goes when the last handle closes.
FileError File::create_anonymous_temp(File& out) {
  wchar_t folder[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH + 1) return last_error();
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::wstring path = std::wstring(folder, n) + random_name();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return last_error();
    }
    out.impl_ = std::make_unique<Impl>();
    out.impl_->h = h;
    return {};
  }
  return FileError{ERROR_FILE_EXISTS, win::error_text(ERROR_FILE_EXISTS)};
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

FileError File::size(std::uint64_t& out) {
  out = 0;
  if (!is_open()) return not_open();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(impl_->h, &size)) return last_error();
  out = static_cast<std::uint64_t>(size.QuadPart);
  return {};
}

FileError File::read_at(std::uint64_t offset, std::span<std::byte> buffer, size_t& got) {
  got = 0;
  if (!is_open()) return not_open();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size(), 1u << 30));
  DWORD n = 0;
  if (!ReadFile(impl_->h, buffer.data(), want, &n, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return {};
    return last_error();
  }
  got = n;
  return {};
}

FileError File::flush_to_disk() {
  if (!is_open()) return not_open();
  if (!FlushFileBuffers(impl_->h)) return last_error();
  return {};
}

// The old file's own access list goes to the new one; rights it inherits from the folder are
// recomputed from the folder, as for any file made there. A volume without access lists (FAT)
// or a system that keeps none gives nothing to copy, and the new file keeps what it has.
FileError File::take_permissions_of(const std::filesystem::path& existing) {
  if (!is_open()) return not_open();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(existing.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    return {};
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
  if (GetSecurityDescriptorControl(sd, &control, &revision)) {
    what |= (control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                : UNPROTECTED_DACL_SECURITY_INFORMATION;
  }
  DWORD rc = dacl == nullptr ? ERROR_SUCCESS
                             : SetSecurityInfo(impl_->h, SE_FILE_OBJECT, what, nullptr, nullptr,
                                               dacl, nullptr);
  LocalFree(sd);
  if (rc != ERROR_SUCCESS && rc != ERROR_ACCESS_DENIED && rc != ERROR_NOT_SUPPORTED) {
    return FileError{static_cast<int>(rc), win::error_text(rc)};
  }
  return {};
}

void File::close() { impl_.reset(); }

FileError rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Write-through: the rename is on the disk when the call returns; NTFS journals the folder's
  // names itself, so nothing is left for flush_folder.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return last_error();
  }
  return {};
}

FileError flush_folder(const std::filesystem::path&) { return {}; }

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

// A link is followed by opening what it names; the system then tells the final name. A link
// whose end cannot be opened (it names nothing yet) is replaced as itself.
std::optional<std::filesystem::path> write_destination(const std::filesystem::path& path) {
  EntryInfo info;
  if (entry_info(path, info) || info.kind != EntryInfo::Kind::link) return path;
  HANDLE h = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::wstring name(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), 0);
  if (n >= name.size()) {
    name.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), 0);
  }
  CloseHandle(h);
  if (n == 0 || n >= name.size()) return path;
  name.resize(n);
  // "\\?\C:\..." and "\\?\UNC\server\..." back to the names a program writes.
  constexpr std::wstring_view unc = LR"(\\?\UNC\)", local = LR"(\\?\)";
  if (name.starts_with(unc)) {
    name = LR"(\\)" + name.substr(unc.size());
  } else if (name.starts_with(local)) {
    name = name.substr(local.size());
  }
  return std::filesystem::path(name);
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
