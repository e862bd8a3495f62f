// Small wrappers over the desktop that several subsystems share: a hidden console program with
// its output, one registry value, a folder or page opened for the player, the named links.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"
#include "platform/window.hpp"

namespace velmo {

// Runs the program without a window, waits for it, returns its standard output as UTF-8
// (invalid sequences replaced); nothing only when it could not start.
std::optional<std::string> run_hidden_capture(const std::filesystem::path& program,
                                              const std::vector<std::string>& args);

// One registry value's data as text, or nothing.
std::optional<std::string> reg_query_value(const std::string& key, const std::string& value);
// The value's data from reg.exe's query output.
std::optional<std::string> parse_reg_query_output(std::string_view output, std::string_view value);

Status show_in_explorer(const std::filesystem::path& path);
Status open_in_browser(const std::string& url);

struct NamedLink {
  std::string_view name;
  std::string_view url;
};
// The links the page may open by name.
const std::vector<NamedLink>& links();

// Command bodies.
Status open_link(const std::string& name);
Result<bool> is_window_foreground(platform::NativeWindow window);

}  // namespace velmo
