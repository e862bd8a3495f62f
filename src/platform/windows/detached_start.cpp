#include "platform/detached_start.hpp"

#include <string>

#include "platform/system_error.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/win_process.hpp"

namespace velmo::platform {

StartError start_detached(const std::filesystem::path& exe,
                          const std::vector<std::filesystem::path>& args,
                          const std::filesystem::path& working_dir) {
  // The program name is read up to the next quote, without escapes; a path holds no quote.
  std::wstring line = L"\"" + exe.native() + L"\"";
  for (const auto& a : args) {
    line.push_back(L' ');
    line += win::quote_argument(a.native());
  }
  int code = win::start_detached(exe.native(), line, working_dir.c_str());
  if (code != 0) return StartError{code, system_error_text(code)};
  return {};
}

}  // namespace velmo::platform
