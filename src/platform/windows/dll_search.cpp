#include "platform/dll_search.hpp"

#include <windows.h>

#include "platform/windows/text.hpp"

namespace velmo::platform {

std::optional<std::string> restrict_dll_search() {
  if (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return std::nullopt;
  return win::error_text(GetLastError());
}

}  // namespace velmo::platform
