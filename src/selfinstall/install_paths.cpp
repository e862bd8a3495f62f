#include "selfinstall/install_paths.hpp"

#include "main/text.hpp"
#include "main/windows_paths.hpp"
#include "platform/final_path.hpp"
#include "platform/text_case.hpp"

namespace velmo::selfinstall {
namespace {

bool is_separator(char c, PathStyle style) {
  return style == PathStyle::windows ? is_windows_separator(c) : c == '/';
}

char separator(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }

// Where the root ends: "C:\" 3, "\\server\share\" after the share, "\\?\C:\" after the drive,
// "/" 1; 0 for a relative text.
size_t root_length(std::string_view p, PathStyle style) {
  if (style == PathStyle::posix) return p.starts_with('/') ? 1 : 0;
  if (windows_drive_letter(p)) return p.size() >= 3 && is_windows_separator(p[2]) ? 3 : 2;
  if (p.size() < 2 || !is_windows_separator(p[0]) || !is_windows_separator(p[1])) {
    return !p.empty() && is_windows_separator(p[0]) ? 1 : 0;
  }
  size_t at = 2;
  auto skip_name = [&] {
    while (at < p.size() && !is_windows_separator(p[at])) ++at;
    if (at < p.size()) ++at;
  };
  skip_name();  // the server, or "?" / "."
  if (p.size() > 3 && (p[2] == '?' || p[2] == '.') && at == 4) {
    std::string_view rest = p.substr(4);
    if (rest.size() >= 4 && equals_ignore_ascii_case(rest.substr(0, 3), "UNC") && is_windows_separator(rest[3])) {
      at = 8;
      skip_name();
      skip_name();
    } else if (windows_drive_letter(rest)) {
      at = 4 + (rest.size() >= 3 && is_windows_separator(rest[2]) ? 3 : 2);
    } else {
      skip_name();
    }
  } else {
    skip_name();  // the share
  }
  return std::min(at, p.size());
}

std::string_view without_trailing_separators(std::string_view p, PathStyle style) {
  size_t root = root_length(p, style);
  while (p.size() > root && is_separator(p.back(), style)) p.remove_suffix(1);
  return p;
}

}  // namespace

PathRules PathRules::native() {
  return {kNativePathStyle, [](const std::string& text) -> std::optional<std::string> {
            auto found = platform::final_path(utf8_path(text));
            if (!found) return std::nullopt;
            return path_text(*found);
          }};
}

std::string normalized_path(std::string_view path, const PathRules& rules) {
  std::optional<std::string> canonical;
  if (rules.canonical && !path.empty()) canonical = rules.canonical(std::string(path));
  std::string text = to_valid_utf8(canonical ? std::string_view(*canonical) : path);
  if (rules.style == PathStyle::posix) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  }
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  if (text.size() >= 8 && text.starts_with(R"(\\?\)") && equals_ignore_ascii_case(text.substr(4, 4), R"(UNC\)")) {
    text = R"(\\)" + text.substr(8);
  } else if (text.starts_with(R"(\\?\)")) {
    text.erase(0, 4);
  }
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return platform::unicode_lower(text);
}

bool same_normalized_path(std::string_view a, std::string_view b, const PathRules& rules) {
  if (a.empty() || b.empty()) return false;
  return normalized_path(a, rules) == normalized_path(b, rules);
}

bool within_normalized_path(std::string_view a, std::string_view b, const PathRules& rules) {
  if (a.empty() || b.empty()) return false;
  std::string na = normalized_path(a, rules), nb = normalized_path(b, rules);
  if (na == nb) return true;
  // The POSIX root keeps its separator; anything else gets one, so /games2 is not below /games.
  if (nb.empty() || nb.back() != separator(rules.style)) nb += separator(rules.style);
  return na.starts_with(nb);
}

std::string normalized_path(const std::filesystem::path& path) {
  return normalized_path(path_text(path), PathRules::native());
}
bool same_normalized_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return same_normalized_path(path_text(a), path_text(b), PathRules::native());
}
bool within_normalized_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return within_normalized_path(path_text(a), path_text(b), PathRules::native());
}

bool is_full_path(std::string_view path, PathStyle style) {
  return style == PathStyle::windows ? is_windows_absolute(path) : path.starts_with('/');
}

std::string parent_text(std::string_view path, PathStyle style) {
  std::string_view p = without_trailing_separators(path, style);
  size_t root = root_length(p, style);
  if (p.size() <= root) return "";  // a root, or nothing, has no folder above it
  size_t last = p.size();
  while (last > root && !is_separator(p[last - 1], style)) --last;
  if (last == 0) return "";  // a bare name
  std::string_view folder = p.substr(0, last);
  while (folder.size() > root && is_separator(folder.back(), style)) folder.remove_suffix(1);
  return std::string(folder);
}

std::string last_name_text(std::string_view path, PathStyle style) {
  std::string_view p = without_trailing_separators(path, style);
  size_t root = root_length(p, style);
  if (p.size() <= root) return "";
  size_t last = p.size();
  while (last > root && !is_separator(p[last - 1], style)) --last;
  return std::string(p.substr(last));
}

std::string join_text(std::string_view base, std::string_view name, PathStyle style) {
  if (style == PathStyle::windows) return windows_join(base, name);
  std::string out(base);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::vector<std::string> path_names(std::string_view path, PathStyle style) {
  std::vector<std::string> names;
  std::string name;
  for (char c : path) {
    if (is_separator(c, style)) {
      if (!name.empty()) names.push_back(std::move(name));
      name.clear();
    } else {
      name += c;
    }
  }
  if (!name.empty()) names.push_back(std::move(name));
  return names;
}

}  // namespace velmo::selfinstall
