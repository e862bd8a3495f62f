#include "platform/environment_names.hpp"

#include <windows.h>

#include "platform/windows/text.hpp"
#include "platform/windows/win_environment.hpp"

namespace velmo::platform {

namespace win {

std::vector<std::wstring> environment_entries() {
  std::vector<std::wstring> entries;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p != L'\0'; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(env);
  }
  return entries;
}

std::wstring_view entry_name(std::wstring_view entry) {
  size_t eq = entry.find(L'=', 1);
  return entry.substr(0, eq == std::wstring_view::npos ? entry.size() : eq);
}

}  // namespace win

std::vector<std::string> environment_names() {
  std::vector<std::string> names;
  for (const auto& e : win::environment_entries()) names.push_back(win::narrow(win::entry_name(e)));
  return names;
}

}  // namespace velmo::platform
