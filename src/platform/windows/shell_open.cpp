#include "platform/shell_open.hpp"

#include <string>

#include "platform/environment.hpp"
#include "platform/system_error.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/win_process.hpp"

namespace velmo::platform {
namespace {

OpenError start_explorer(const std::wstring& argument) {
  auto windir = get_env("WINDIR");
  if (!windir || windir->empty()) return OpenError{OpenError::Kind::no_system_folder, 0, {}};
  std::wstring explorer = (std::filesystem::path(win::widen(*windir)) / L"explorer.exe").native();
  std::wstring line = L"\"" + explorer + L"\" " + argument;
  int code = win::start_detached(explorer, line);
  if (code != 0) return OpenError{OpenError::Kind::start_failed, code, os_error_text(code)};
  return {};
}

}  // namespace

OpenError show_in_file_manager(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    // Explorer reads "/select," and the quoted path as one raw argument; a file name holds no
    // quote, so the path cannot end the argument early.
    return start_explorer(L"/select,\"" + path.native() + L"\"");
  }
  return start_explorer(win::quote_argument(path.native()));
}

OpenError open_in_browser(const std::string& url) {
  return start_explorer(win::quote_argument(win::widen(url)));
}

}  // namespace velmo::platform
