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
  std::string name;
  std::string url;  // "not set" for an address this build was not given
};
// The addresses of the links that are build settings (main/build_settings.hpp).
struct LinkSettings {
  std::string_view release_repository;  // owner/name; its release list is "velmo-releases"
  std::string_view benchmark_tool;
  std::string_view community;
};
std::vector<NamedLink> link_table(const LinkSettings& settings);
// The links the page may open by name, as this build has them.
const std::vector<NamedLink>& links();
// The names whose address is set, in the table's order: the page shows a button for these only.
std::vector<std::string> set_link_names(const std::vector<NamedLink>& table = links());
// The address a link opens, none when this build has none for it.
std::optional<std::string> link_address(std::string_view name, const std::vector<NamedLink>& table = links());

// Command bodies. A link whose address is not set fails with a sentence and opens nothing.
Status open_link(const std::string& name, const std::vector<NamedLink>& table = links());
Result<bool> is_window_foreground(platform::NativeWindow window);

}  // namespace velmo
