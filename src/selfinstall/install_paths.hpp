// Paths compared the way the installer needs: two names of one folder are the same (links,
// separators, trailing separators, and on Windows letter case and the long-path prefixes), and a
// folder lies within another only at a separator (C:\Velmo2 is not within C:\Velmo).
// The rules are text functions over a given style and canonicaliser, so the Windows rules are
// checked on every system; the native forms take this system's own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::selfinstall {

enum class PathStyle {
  windows,  // drive letters and shares, "\" and "/" both separate, names ignore case
  posix,    // a full path begins with "/", names keep their case
};

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::posix;
#endif

struct PathRules {
  PathStyle style = kNativePathStyle;
  // The system's own name of an existing file or folder, nothing otherwise. Unset: nothing
  // exists.
  std::function<std::optional<std::string>(const std::string&)> canonical;

  static PathRules native();
};

// The comparable form: the canonical name when the path exists, invalid UTF-8 replaced; in the
// Windows style "/" becomes "\", \\?\UNC\ becomes \\ and \\?\ goes, trailing "\" go (C:\ is
// c:) and the text is lower-cased; in the POSIX style trailing "/" go ("/" stays).
std::string normalized_path(std::string_view path, const PathRules& rules);
// False when either is empty.
bool same_normalized_path(std::string_view a, std::string_view b, const PathRules& rules);
// True when a is b or lies below it; false when either is empty.
bool within_normalized_path(std::string_view a, std::string_view b, const PathRules& rules);

std::string normalized_path(const std::filesystem::path& path);
bool same_normalized_path(const std::filesystem::path& a, const std::filesystem::path& b);
bool within_normalized_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Text rules of a style, for paths that may be of the other system's.
bool is_full_path(std::string_view path, PathStyle style);
// The folder of the last name ("C:\x.exe" -> "C:\", "/x" -> "/"); "" when there is none.
std::string parent_text(std::string_view path, PathStyle style);
// The last name, trailing separators ignored.
std::string last_name_text(std::string_view path, PathStyle style);
std::string join_text(std::string_view base, std::string_view name, PathStyle style);
// The names of the path, the root's separators left out ("C:" stays a name).
std::vector<std::string> path_names(std::string_view path, PathStyle style);

}  // namespace velmo::selfinstall
