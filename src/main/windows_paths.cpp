/*
 * Decides what counts as a drive, a separator and an absolute path in Windows path text, and joins
 * names onto folders. The functions only inspect or build strings and never ask the file system
 * whether a path exists.
 */
#include "main/windows_paths.hpp"

namespace velmo {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string fixed_data_folder() { return windows_join(kFixedDataRoot, kFixedDataFolderName); }

bool is_windows_separator(char c) { return c == '\\' || c == '/'; }

std::optional<char> windows_drive_letter(std::string_view path) {
  if (path.size() < 2 || !is_ascii_letter(path[0]) || path[1] != ':') return std::nullopt;
  return ascii_upper(path[0]);
}

std::string windows_drive_root(int index) {
  // Index 2 gives C:\, while an index outside 0 to 25 gives an empty text, which a caller must
  // tell from a root.
  if (index < 0 || index > 25) return {};
  return std::string{static_cast<char>('A' + index), ':', '\\'};
}

bool is_windows_absolute(std::string_view p) {
  // Drive texts are settled here: C:\x passes, and C:x fails without reaching the share rules.
  if (windows_drive_letter(p)) return p.size() >= 3 && is_windows_separator(p[2]);
  if (p.size() < 3 || !is_windows_separator(p[0]) || !is_windows_separator(p[1])) return false;
  // \\?\ and \\.\ name a device or a path beyond the usual length rules.
  if ((p[2] == '?' || p[2] == '.') && p.size() > 4 && is_windows_separator(p[3])) return true;
  // \\server\share: both names present.
  size_t server_end = 2;
  while (server_end < p.size() && !is_windows_separator(p[server_end])) ++server_end;
  // In \\srv\data server_end is 5 and the share starts at 6. An empty server name, or one with no
  // separator after it, fails here.
  if (server_end == 2 || server_end == p.size()) return false;
  size_t share = server_end + 1;
  return share < p.size() && !is_windows_separator(p[share]);
}

std::string windows_join(std::string_view base, std::string_view name) {
  std::string out(base);
  if (!out.empty() && !is_windows_separator(out.back())) out.push_back('\\');
  out += name;
  return out;
}

}  // namespace velmo
