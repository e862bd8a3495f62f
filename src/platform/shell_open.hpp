// Handing a folder, a file or a web address to the desktop (Explorer on Windows, xdg-open here).
#pragma once

#include <filesystem>
#include <string>

namespace velmo::platform {

struct OpenError {
  enum class Kind { none, no_system_folder, start_failed } kind = Kind::none;
  int code = 0;
  std::string message;  // a start failure: the system's text, then " (os error N)"
  explicit operator bool() const { return kind != Kind::none; }
};

// Opens a folder, or the folder of an existing file with that file selected. Not waited for.
OpenError show_in_file_manager(const std::filesystem::path& path);
// Opens a web address in the player's browser. Not waited for.
OpenError open_in_browser(const std::string& url);

}  // namespace velmo::platform
