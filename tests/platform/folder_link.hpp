// A link to a folder, made for a test and removed at its end. On Linux a symbolic link. On
// Windows a symbolic link where the system lets this user make one; Wine only pretends to (its
// call succeeds and makes nothing), so there the link is made in the file system below it,
// whose links Wine shows as reparse points but cannot remove.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmo::test {

#ifdef _WIN32
namespace detail {

inline std::string wine_unix_name(const std::filesystem::path& p) {
  using Fn = char*(__cdecl*)(const wchar_t*);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (fn == nullptr) return {};
  char* name = fn(p.c_str());
  if (name == nullptr) return {};
  std::string out(name);
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Wine starts a program of the system below it like one of its own, but its handle is
// signalled at once: the change it makes is waited for instead.
template <class Done>
bool wine_run(const wchar_t* program, std::wstring line, Done done) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return false;
}

inline std::wstring quoted_unix_name(const std::filesystem::path& p) {
  return L"\"" + std::filesystem::path(wine_unix_name(p)).native() + L"\"";
}

inline bool present(const std::filesystem::path& p) {
  return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace detail
#endif

inline bool under_wine() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

class FolderLink {
 public:
  FolderLink(const std::filesystem::path& target, std::filesystem::path link)
      : link_(std::move(link)) {
    std::error_code ec;
    if (!under_wine()) {
      std::filesystem::create_directory_symlink(target, link_, ec);
      made_ = !ec && std::filesystem::exists(link_, ec);
      return;
    }
#ifdef _WIN32
    made_ = detail::wine_run(L"Z:\\bin\\ln",
                             L"ln -s " + detail::quoted_unix_name(target) + L" " +
                                 detail::quoted_unix_name(link_),
                             [&] { return detail::present(link_); });
#endif
  }
  // What the test left of the link goes, so that the folder's removal never meets it.
  ~FolderLink() {
    if (!made_ || !under_wine()) {
      std::error_code ec;
      std::filesystem::remove(link_, ec);
      return;
    }
#ifdef _WIN32
    if (detail::present(link_)) {
      detail::wine_run(L"Z:\\bin\\rm", L"rm " + detail::quoted_unix_name(link_),
                       [&] { return !detail::present(link_); });
    }
#endif
  }
  FolderLink(const FolderLink&) = delete;
  FolderLink& operator=(const FolderLink&) = delete;

  bool made() const { return made_; }
  const std::filesystem::path& path() const { return link_; }

 private:
  std::filesystem::path link_;
  bool made_ = false;
};

}  // namespace velmo::test
