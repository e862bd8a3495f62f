#include "platform/shell_open.hpp"

#include <thread>

#include "platform/process.hpp"
#include "platform/system_error.hpp"

namespace velmo::platform {
namespace {

// xdg-open gets the path or address as one argument; it opens a file's folder when asked for
// the folder, as there is no portable "select this file" request.
OpenError start_opener(const std::string& target) {
  ChildSpec spec;
  spec.program = "xdg-open";
  spec.args = {target};
  spec.capture_output = false;
  Child child;
  int code = 0;
  std::string text;
  if (!Child::spawn(spec, child, code, text)) {
    return OpenError{OpenError::Kind::start_failed, code, os_error_text(code)};
  }
  // Not waited for: the opener ends by itself; reap it on a thread of its own.
  std::thread([c = std::move(child)]() mutable { c.wait(); }).detach();
  return {};
}

}  // namespace

OpenError show_in_file_manager(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) && path.has_parent_path()) {
    return start_opener(path.parent_path().string());
  }
  return start_opener(path.string());
}

OpenError open_in_browser(const std::string& url) { return start_opener(url); }

}  // namespace velmo::platform
