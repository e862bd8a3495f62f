#include "platform/final_path.hpp"

#include <string>

#include <windows.h>

namespace velmo::platform {

std::optional<std::filesystem::path> final_path(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  // No access asked: the name is all we want, and a file open elsewhere still answers. Backup
  // semantics let the handle be a folder's.
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring name(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  if (n >= name.size()) {
    name.resize(n);
    n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  if (n == 0 || n >= name.size()) return std::nullopt;
  name.resize(n);
  return std::filesystem::path(name);
}

}  // namespace velmo::platform
